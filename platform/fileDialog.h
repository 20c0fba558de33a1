#pragma once
// Choosing a file to open or a place to save one. The program asks through a fileDialog it is
// given: the desktop's own dialog (the desktop portal over D-Bus, else zenity or kdialog when one
// is installed), else a dialog of the program's own; in tests one that answers from a script.

#include "base/result.h"

#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// A kind of file the dialog offers: its name and its extensions, without the dot ("vlm").
struct fileFilter {
    std::string name;
    std::vector<std::string> extensions;
};

struct fileRequest {
    std::string title;
    std::string folder;        // where the dialog starts, an absolute path
    std::string suggestedName; // the name offered for a file to save
    std::vector<fileFilter> filters;
};

// The chosen file's absolute path; nothing when the user cancelled; a failure when the dialog
// could not be shown or ended in an error, with the reason as the user is to read it.
using fileChoice = result<std::optional<std::string>>;

enum class fileDialogMode { open, save };

class fileDialog {
public:
    virtual ~fileDialog() = default;
    virtual fileChoice choose(fileDialogMode mode, const fileRequest& request) = 0;

    fileChoice chooseFileToOpen(const fileRequest& request) { return choose(fileDialogMode::open, request); }
    fileChoice chooseFileToSave(const fileRequest& request) { return choose(fileDialogMode::save, request); }
};

// Runs while a desktop dialog is open, every few milliseconds: the window keeps being painted.
using dialogWaiting = std::function<void()>;

// The desktop's dialogs in turn: the portal's FileChooser where a portal answers on the session
// bus, else zenity, else kdialog, as found on PATH; the fallback when none of them is there. A
// dialog that cannot start is passed over for the next one; a cancel is a cancel.
std::unique_ptr<fileDialog> createDesktopFileDialog(fileDialog& fallback, dialogWaiting waiting);

// The steps of the chain, each nothing when its dialog is not there.
std::optional<fileChoice> chooseWithPortal(fileDialogMode mode, const fileRequest& request,
                                           const dialogWaiting& waiting);
enum class dialogTool { zenity, kdialog };
std::optional<fileChoice> chooseWithTool(dialogTool tool, fileDialogMode mode, const fileRequest& request,
                                         const dialogWaiting& waiting);
// The executable file of that name in a folder of PATH; empty when there is none.
std::string findOnPath(const std::string& program);

// Decodes a "file://" address as the portal answers; nothing for any other kind of address.
std::optional<std::string> pathOfFileUri(const std::string& uri);

// Shows nothing: records each request and answers from its script (a cancel when the script
// is empty).
class scriptedFileDialog final : public fileDialog {
public:
    fileChoice choose(fileDialogMode mode, const fileRequest& request) override;

    struct asked {
        fileDialogMode mode;
        fileRequest request;
    };
    std::vector<asked> requests;
    std::deque<fileChoice> answers;
};
