#pragma once
// "О программе": the program's name and version, its home page button, and OK.

#include "platform/window.h"
#include "ui/dialogFrame.h"

class messages;

// The product's page; the path and query are the product's own, the host is ours to set.
inline constexpr const char* homePageAddress =
    "https://velmo-sound.example/projects/show?p=velmo&for=pda&ver=17";

class aboutDialog : public modalDialog {
public:
    aboutDialog(displayMetrics metrics, messages& out) : out(out), frame(metrics) {}

    void paint(deviceContext& dc, int32_t width, int32_t height) override;
    void stylusDown(int32_t x, int32_t y) override;
    void keyDown(int key) override;

    // The home-page button: opens the page; the dialog stays open.
    void openHomePage();

private:
    messages& out;
    dialogFrame frame;
    rect homeButton, okButton;
};
