#pragma once
// Project files (".vlm"): a 32-byte magic, the version byte 1, the track and total effect counts,
// then per track its number byte and effect count and per effect its type byte (bit 7: enabled)
// followed by the effect's own payload.

#include <cstdint>
#include <string>
#include <vector>

class soundProject;
struct projectContext;

inline constexpr char projectMagic[32] = "VELMO sound project file format";
inline constexpr uint8_t projectVersion = 1;

// Writes the project file at path; the old file is replaced only when the whole new one was
// written. A link is saved through to its target, the old file's mode is kept, and a file the user
// may not write is refused. Clears modified on success. The caller reports a failure.
bool saveProject(soundProject& project, const std::string& path);
// saveProject into the project folder under the project's name.
bool saveProject(soundProject& project, const projectContext& context);
// Fills a freshly constructed project from a project name (in the project folder) or a path
// (anything holding a '/'). Only a regular file of at most 64 MB is read. Reports failures itself.
// A WAV file found beside it is no proof of its sound: the project is loaded as not yet rendered.
bool loadProject(soundProject& project, const std::string& nameOrPath, const projectContext& context);
// The project as its file holds it (its name aside), for keeping states of it in memory; empty
// when it cannot be written.
std::vector<unsigned char> projectBytes(const soundProject& project);
// Fills a freshly constructed project from what projectBytes gave; reports what is wrong as a load
// does.
bool projectFromBytes(soundProject& project, const std::vector<unsigned char>& bytes,
                      const projectContext& context);
// Reads the track and effect counts of a project file; false when it is missing or not one.
bool probeProjectFile(const std::string& path, uint32_t& trackCount, uint32_t& effectCount);
// Gives up the project: when modified asks to save it (Yes, No or Cancel), then destroys its
// tracks. False, with the project left as it was, when the user cancelled or the save failed.
bool closeProject(soundProject& project, const projectContext& context);
