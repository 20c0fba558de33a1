// Turns the resource pictures into a C++ source that carries their bytes, so that the program
// needs no files beside it for them. The number in each file name is the resource number
// ("bitmap137.png" is 137). usage: embedResources OUTPUT.cpp PICTURE...

#include <cctype>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: embedResources OUTPUT.cpp PICTURE...\n");
        return 2;
    }
    std::string out = "// Written by embedResources; do not edit.\n#include <cstddef>\n\n"
                      "struct embeddedResource {\n    int id;\n    const unsigned char* bytes;\n"
                      "    std::size_t size;\n};\n\n";
    std::string table;
    for (int i = 2; i < argc; ++i) {
        std::string path = argv[i];
        std::string name = path.substr(path.rfind('/') + 1);
        std::string digits;
        for (char c : name)
            if (std::isdigit(static_cast<unsigned char>(c)))
                digits += c;
        if (digits.empty()) {
            std::fprintf(stderr, "embedResources: %s has no resource number\n", path.c_str());
            return 1;
        }
        std::ifstream in(path, std::ios::binary);
        std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)), {});
        if (!in.good() && !in.eof()) {
            std::perror(path.c_str());
            return 1;
        }
        out += "static const unsigned char resource" + digits + "[] = {";
        for (size_t b = 0; b < bytes.size(); ++b)
            out += (b % 20 == 0 ? "\n    " : "") + std::to_string(bytes[b]) + ",";
        out += "\n};\n";
        table += "    {" + digits + ", resource" + digits + ", sizeof resource" + digits + "},\n";
    }
    out += "\nextern const embeddedResource embeddedResources[] = {\n" + table + "    {0, nullptr, 0},\n};\n";
    std::ofstream file(argv[1], std::ios::binary);
    file << out;
    return file.good() ? 0 : 1;
}
