#pragma once
// The parts of a file's path the program takes apart.

#include <string>

// The folder path lies in, ending with '/' so that a name may follow at once: "a/b/c" gives
// "a/b/", "/c" gives "/". A bare name lies in the working folder, "./", which every call on files
// takes as the name alone would be taken.
std::string folderOf(const std::string& path);
// Whether the path names a folder (a link to one too).
bool isFolder(const std::string& path);
