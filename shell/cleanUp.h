#pragma once
// "Очистка памяти": deletes the sounds that renderings left behind, the WAV files named after a
// project file of the project folder. Other WAV files, which WAV-file effects may play, and every
// project file stay.

#include <cstdint>
#include <functional>

class soundProject;
struct projectContext;

struct cleanUpResult {
    uint64_t freedBytes = 0;
    // Some file that was to go could not be deleted.
    bool failed = false;
    // The open project's own WAV file went: the project must count as not rendered.
    bool openProjectWavDeleted = false;
};

// Deletes every regular file of the WAV folder whose name, letter case aside, is a project
// file's name of the project folder with ".wav" for ".vlm". Links are neither followed nor
// deleted. Reports the kilobytes freed, and a failure, to the context's messages; pumpMessages
// runs after every entry read and every file deleted. open is the open project, or nullptr.
cleanUpResult cleanTemporaryFiles(const projectContext& places, const soundProject* open,
                                  const std::function<void()>& pumpMessages);
