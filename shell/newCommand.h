#pragma once
// "velmo new": writes a new project of a kind of sound, its numbers drawn from a seed, for
// "velmo render" to play; and the name the window gives such a project.

#include "effects/soundKinds.h"

#include <string>

// The name of a new project of the kind for the folder: the kind's name and one more than the
// highest number a project file of that kind there has, letter case aside ("Выстрел 3").
std::string freeKindName(const std::string& folder, soundKind kind);

// Takes the arguments after "new". Exit code 0 when the project was written, 1 when it could not
// be, 2 on a usage error.
int newCommand(int argc, char** argv);
