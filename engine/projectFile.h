#pragma once
// Project files (".vlm"): a 32-byte magic, the version byte 1, the track and total effect counts,
// then per track its number byte and effect count and per effect its type byte (bit 7: enabled)
// followed by the effect's own payload.

#include <cstdint>
#include <string>

class soundProject;
struct projectContext;

inline constexpr char projectMagic[32] = "VELMO sound project file format";
inline constexpr uint8_t projectVersion = 1;

// Writes the project file; the old file is replaced only when the whole new one was written.
// Clears modified on success. The caller reports a failure.
bool saveProject(soundProject& project, const projectContext& context);
// Fills a freshly constructed project from a project name (in the project folder) or a path
// (anything holding a '/'). Reports failures itself.
bool loadProject(soundProject& project, const std::string& nameOrPath, const projectContext& context);
// Reads the track and effect counts of a project file; false when it is missing or not one.
bool probeProjectFile(const std::string& path, uint32_t& trackCount, uint32_t& effectCount);
// Gives up the project: asks to save it when modified, then destroys its tracks.
void closeProject(soundProject& project, const projectContext& context);
