#pragma once
// The program's own file dialog, for a desktop without one of its own: the text-input dialog
// asking the file's full path, with clear words for a file or folder that will not do.

#include "platform/fileDialog.h"
#include "platform/window.h"
#include "ui/uiContext.h"

#include <string>

class pathBoxDialog final : public fileDialog {
public:
    explicit pathBoxDialog(displayMetrics metrics) : metrics(metrics) {}

    // The window the box is shown over; none: every choice is a cancel.
    void attach(window* parent) { w = parent; }
    fileChoice choose(fileDialogMode mode, const fileRequest& request) override;

private:
    displayMetrics metrics;
    window* w = nullptr;
};

// The path typed into the box, made whole and checked: a name without a folder lies in the
// request's folder, "~/" is the home, a file to save without an extension takes the first
// filter's. A file to open must be a readable file; one to save needs a folder that exists and
// may be written.
fileChoice checkTypedPath(fileDialogMode mode, const std::string& typed, const fileRequest& request);
