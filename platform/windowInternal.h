#pragma once
// What the pieces of the window core share and the backends never see: the open soft-key menus,
// the open message boxes, the edit box, and the drawing the pieces have in common.

#include "platform/textField.h"
#include "platform/windowCore.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace windowDrawing {

inline constexpr colour highlight = rgb(16, 52, 128); // chosen items, pressed buttons, selections

inline void fill(deviceContext& dc, const rect& r, colour c) {
    dc.fillRect(r, brush::solid(c));
}

inline void frame(deviceContext& dc, const rect& r, int32_t thickness, colour c) {
    fill(dc, {r.left, r.top, r.right, r.top + thickness}, c);
    fill(dc, {r.left, r.bottom - thickness, r.right, r.bottom}, c);
    fill(dc, {r.left, r.top, r.left + thickness, r.bottom}, c);
    fill(dc, {r.right - thickness, r.top, r.right, r.bottom}, c);
}

} // namespace windowDrawing

// A soft-key menu's shortcut column: the space before it and after it, in unscaled pixels.
inline constexpr int32_t menuShortcutGap = 20;
inline constexpr int32_t menuShortcutMargin = 10;

struct openMenu {
    std::vector<menuItem>* items = nullptr;
    rect box;
    std::vector<rect> itemRects;
    int highlight = -1;
    int openedFrom = -1;   // the parent's item this submenu belongs to
    bool leftwards = true; // submenus cascade the way their parent went, away from the right key
};

// A message box's text as the lines it is drawn in: broken at line feeds, wrapped at spaces to
// the width, a word wider than a line broken between two characters. When that makes more than
// mostLines lines, each path too wide for a line loses its middle to "…" and keeps its file name;
// the lines are at most mostLines even then.
std::vector<std::string> wrapBoxText(const std::string& text, font& f, int32_t width, size_t mostLines);

struct openBox {
    std::string text, caption;
    boxIcon icon = boxIcon::information;
    boxButtons buttons = boxButtons::ok;
    bool answered = false;
    boxAnswer answer = boxAnswer::ok;
    int pressedButton = -1;
    rect frame, captionBar, iconRect, textRect;
    std::vector<std::string> lines;
    int32_t lineHeight = 0;
    std::vector<rect> buttonRects;
    std::vector<boxAnswer> buttonAnswers;
};

// The one-line field over the client area: a text field with a frame, tied to the window core.
class editBoxImpl : public editBox {
public:
    editBoxImpl(windowCore& owner, const rect& bounds, std::shared_ptr<font> f, const std::string& text,
                uint64_t serial);
    ~editBoxImpl() override;

    std::string text() const override { return field.text(); }
    void setText(const std::string& utf8) override;
    void selectAll() override;
    void focus() override;
    rect bounds() const override { return area; }

    // The editing keys; false for keys the box leaves to the window.
    bool key(int code);
    void type(const std::string& utf8);
    // A tap at x (client coordinates) puts the caret at the nearest character boundary; a drag
    // extends the selection from where the tap began.
    void tapAt(int32_t x, bool extend);
    void draw(deviceContext& dc, int32_t top, bool hasFocus);
    void detach() { owner = nullptr; }

    const uint64_t serial;

private:
    void changed();

    windowCore* owner;
    rect area;
    textField field;
};
