#pragma once
// "О программе": the program's name and version, its home page button, and OK.

#include "platform/window.h"
#include "ui/dialogFrame.h"

#include <functional>
#include <string>
#include <utility>

// The product's page; the path and query are the product's own, the host is ours to set.
inline constexpr const char* homePageAddress =
    "https://velmo-sound.example/projects/show?p=velmo&for=pda&ver=17";

class aboutDialog : public modalDialog {
public:
    // Hands an address to the desktop and reports the failure text, with the reason, when that
    // fails, also when the opener says so only after it has ended.
    using opener = std::function<void(const std::string& address, const std::string& failureText)>;

    aboutDialog(displayMetrics metrics, opener open) : open(std::move(open)), frame(metrics) {}

    void paint(deviceContext& dc, int32_t width, int32_t height) override;
    void stylusDown(int32_t x, int32_t y) override;
    void keyDown(int key) override;

    // The home-page button: opens the page; the dialog stays open.
    void openHomePage();

private:
    opener open;
    dialogFrame frame;
    rect homeButton, okButton;
};
