#pragma once
// The projects opened last, most recent first, kept beside the settings in a file of their own
// (one path a line), so that the list is there again at the next start.

#include "base/result.h"

#include <cstddef>
#include <string>
#include <vector>

inline constexpr size_t recentProjectsKept = 8;

// $XDG_CONFIG_HOME/velmo/recent-projects; empty without a home.
std::string recentProjectsFilePath();
// The list in the file: the paths of files that are still there, each once, at most
// recentProjectsKept; nothing when the file is missing or cannot be read.
std::vector<std::string> loadRecentProjects(const std::string& file);
// Replaces the file by the list; the folder is made when missing.
result<void> saveRecentProjects(const std::vector<std::string>& recent, const std::string& file);
// The list with path first, its older place in it dropped, and no more than recentProjectsKept.
std::vector<std::string> withRecentProject(const std::vector<std::string>& recent, const std::string& path);
