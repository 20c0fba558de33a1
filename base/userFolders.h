#pragma once
// Where the user's folders and the program itself are: the base folders of the XDG rules, the
// home (from HOME or the user's account), the private runtime folder, and the running program's
// own file. Each is looked up afresh, so that a change of the environment counts at once.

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
