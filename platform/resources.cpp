// The built-in pictures: the build turns resources/*.png into a table of their bytes (written by
// tools/embedResources); each picture is decoded the first time it is asked for and then shared.

#include "platform/resources.h"

#include <cstddef>
#include <map>
#include <mutex>

struct embeddedResource {
    int id;
    const unsigned char* bytes;
    std::size_t size;
};

// Ended by an entry with no bytes.
extern const embeddedResource embeddedResources[];

std::shared_ptr<const bitmap> loadResourceBitmap(int id) {
    static std::mutex guard;
    static std::map<int, std::shared_ptr<const bitmap>> decoded;
    std::lock_guard lock(guard);
    if (auto known = decoded.find(id); known != decoded.end())
        return known->second;
    for (const embeddedResource* r = embeddedResources; r->bytes; ++r) {
        if (r->id != id)
            continue;
        auto picture = std::make_shared<bitmap>();
        if (!decodePng(r->bytes, r->size, *picture))
            return nullptr;
        decoded.emplace(id, picture);
        return picture;
    }
    return nullptr;
}
