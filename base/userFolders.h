#pragma once
// Where the user's folders and the program itself are: the base folders of the XDG rules, the
// home (from HOME or the user's account), the private runtime folder, the running program's own
// file, and the install it belongs to. Each is looked up afresh, so that a change of the
// environment counts at once.

#include <optional>
#include <string>

// The user's home: $HOME, or where HOME is unset or empty the folder the user's entry of
// /etc/passwd gives, when it exists; empty when there is none. A shared folder never stands in
// for it.
std::string homeFolder();
// $XDG_DATA_HOME when it is an absolute path, else ~/.local/share; empty without a home.
std::string dataHomeFolder();
// $XDG_CONFIG_HOME when it is an absolute path, else ~/.config; empty without a home.
std::string configHomeFolder();
// $XDG_CACHE_HOME when it is an absolute path, else ~/.cache; empty without a home.
std::string cacheHomeFolder();
// $XDG_RUNTIME_DIR when it is a folder of this user that nobody else may enter (mode 0700);
// empty otherwise.
std::string privateRuntimeFolder();

// The running program's file, as the system knows it; empty when it cannot tell.
std::string programPath();
// The executable's folder, without a trailing '/' (the root is "/"); "." when it is not known.
std::string programFolder();

// Where an install puts the program's parts: each folder relative to the install's prefix, or an
// absolute one that lies outside it.
struct installFolders {
    std::string programs; // velmo
    std::string helpers;  // velmo-window
    std::string data;     // noise.pcm, the help pages
};
// The folders the build was configured to install into.
installFolders configuredInstallFolders();

// The running program's place: its folder, and the prefix of the install it belongs to. A program
// counts as installed when its folder is the install's programs' or helpers' folder and the data
// folder is there too, none of them a folder everyone may write in; anywhere else (its build
// folder, a copy of it) it keeps to its own folder, so that nothing lying around above it is ever
// taken for its part.
struct programPlace {
    std::string folder;
    std::optional<std::string> prefix; // none: not installed
    installFolders layout;

    bool installed() const { return prefix.has_value(); }
    // A file the program reads: from the install's data folder when it is there, else beside the
    // program.
    std::string dataFile(const std::string& name) const;
    // A program this one runs: from the install's helpers' folder when it is there, else beside
    // this one.
    std::string helperFile(const std::string& name) const;
};
programPlace placeOf(const std::string& folder, const installFolders& layout);
programPlace runningProgramPlace(); // of this program, as the build configured it
