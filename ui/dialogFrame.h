#pragma once
// The look shared by the program's full-screen dialogs: a caption strip with a "Готово" (done)
// button, a white page, and plain push buttons.

#include "platform/deviceContext.h"
#include "ui/uiContext.h"

#include <memory>
#include <string>

struct dialogFrame {
    explicit dialogFrame(displayMetrics metrics);

    // Draws the caption strip and the page; returns the page's rectangle.
    rect drawPage(deviceContext& dc, int32_t width, int32_t height, const std::string& caption);
    // The caption strip's done button of the last drawPage.
    rect doneButton() const { return done; }
    enum class buttonKind { plain, preselected };
    // A preselected button (the one Enter presses) has a second rim.
    void drawButton(deviceContext& dc, const rect& r, const std::string& label, buttonKind kind);

    displayMetrics metrics;
    std::shared_ptr<font> captionFont;
    std::shared_ptr<font> textFont;

private:
    rect done;
};
