// The edit box: a one-line field over the client area that edits its text as characters, draws
// itself after the application's paint, and tells the core when it takes the focus or goes away.

#include "platform/windowInternal.h"

#include <algorithm>

using namespace windowDrawing;

namespace {
// The usual ceiling of a one-line field.
constexpr size_t editBoxLimit = 30000;
// The frame and the white margin inside it.
constexpr int32_t editBoxBorder = 2;
} // namespace

editBoxImpl::editBoxImpl(windowCore& owner, const rect& bounds, std::shared_ptr<font> f,
                         const std::string& text, uint64_t serial)
    : serial(serial), owner(&owner), area(bounds), field(std::move(f), text, editBoxLimit) {
    field.setVisibleWidth(area.inset(editBoxBorder).width());
}

editBoxImpl::~editBoxImpl() {
    if (owner)
        owner->editBoxGone(this);
}

void editBoxImpl::setText(const std::string& utf8) {
    field.setText(utf8);
    changed();
}

void editBoxImpl::selectAll() {
    field.selectAll();
    changed();
}

void editBoxImpl::focus() {
    if (owner)
        owner->editBoxFocused(this);
}

bool editBoxImpl::key(int code) {
    if (field.key(code)) {
        changed();
        return true;
    }
    // Digits and the space bar type their text, which arrives separately as text input; Return,
    // Tab and Escape are the application's, to confirm or cancel the entry.
    const int plain = keyWithoutModifiers(code);
    return !(code & keyCtrl) && (plain == keySpace || (plain >= keyDigit0 && plain <= keyDigit0 + 9) ||
                                 (plain >= keyA && plain <= keyZ));
}

void editBoxImpl::type(const std::string& utf8) {
    field.type(utf8);
    changed();
}

void editBoxImpl::tapAt(int32_t x, bool extend) {
    field.tapAt(x - (area.left + editBoxBorder), extend);
    changed();
}

void editBoxImpl::draw(deviceContext& dc, int32_t top, bool hasFocus) {
    rect r{area.left, area.top + top, area.right, area.bottom + top};
    fill(dc, r, white);
    frame(dc, r, 1, black);
    field.draw(dc, r.inset(editBoxBorder), hasFocus, {highlight, textFieldMarks::cell});
}

void editBoxImpl::changed() {
    if (owner)
        owner->requestPresent();
}

std::unique_ptr<editBox> windowCore::createEditBox(const rect& bounds, std::shared_ptr<font> f,
                                                   const std::string& text) {
    auto box =
        std::make_unique<editBoxImpl>(*this, bounds, f ? std::move(f) : defaultFont, text, nextEditSerial++);
    editBoxes.push_back(box.get());
    requestPresent();
    return box;
}

void windowCore::editBoxGone(editBoxImpl* box) {
    std::erase(editBoxes, box);
    if (pressedEditBox == box) {
        pressedEditBox = nullptr;
        if (press == pressTarget::editBox)
            press = pressTarget::none;
    }
    if (focused == box) {
        focused = nullptr;
        giveFocusBack();
    }
    // What the box covered is the application's to draw again.
    invalidate();
}

void windowCore::editBoxFocused(editBoxImpl* box) {
    if (focused == box)
        return;
    focused = box;
    requestPresent();
    takeFocusFromWindow();
}
