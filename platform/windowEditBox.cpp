// The edit box: a one-line field over the client area that edits its text as characters, draws
// itself after the application's paint, and tells the core when it takes the focus or goes away.

#include "platform/utf8.h"
#include "platform/windowInternal.h"

#include <algorithm>
#include <climits>
#include <cstdlib>

using namespace windowDrawing;

editBoxImpl::editBoxImpl(windowCore& owner, const rect& bounds, std::shared_ptr<font> f,
                         const std::string& text, uint64_t serial)
    : serial(serial), owner(&owner), area(bounds), textFont(std::move(f)), content(decodeUtf8(text)),
      caret(content.size()), anchor(content.size()) {}

editBoxImpl::~editBoxImpl() {
    if (owner)
        owner->editBoxGone(this);
}

std::string editBoxImpl::text() const {
    return encodeUtf8(content);
}

void editBoxImpl::setText(const std::string& utf8) {
    content = decodeUtf8(utf8);
    caret = anchor = content.size();
    changed();
}

void editBoxImpl::selectAll() {
    anchor = 0;
    caret = content.size();
    changed();
}

void editBoxImpl::focus() {
    if (owner)
        owner->editBoxFocused(this);
}

bool editBoxImpl::key(int code) {
    size_t from = std::min(anchor, caret), to = std::max(anchor, caret);
    switch (code) {
    case keyBackspace:
        if (from != to)
            erase(from, to);
        else if (caret > 0)
            erase(caret - 1, caret);
        break;
    case keyDelete:
        if (from != to)
            erase(from, to);
        else if (caret < content.size())
            erase(caret, caret + 1);
        break;
    case keyLeft:
        caret = anchor = from != to ? from : caret > 0 ? caret - 1 : 0;
        break;
    case keyRight:
        caret = anchor = from != to ? to : std::min(content.size(), caret + 1);
        break;
    case keyHome:
        caret = anchor = 0;
        break;
    case keyEnd:
        caret = anchor = content.size();
        break;
    default:
        // Digit keys type their text, which arrives separately as text input.
        return code >= keyDigit0 && code <= keyDigit0 + 9;
    }
    changed();
    return true;
}

void editBoxImpl::type(const std::string& utf8) {
    std::u32string typed;
    for (char32_t c : decodeUtf8(utf8))
        if (c >= 0x20 && c != 0x7F)
            typed.push_back(c);
    size_t from = std::min(anchor, caret), to = std::max(anchor, caret);
    size_t room = limit - std::min(limit, content.size() - (to - from));
    if (typed.size() > room)
        typed.resize(room);
    if (typed.empty() && from == to)
        return;
    content.replace(from, to - from, typed);
    caret = anchor = from + typed.size();
    changed();
}

void editBoxImpl::tapAt(int32_t x, bool extend) {
    int32_t target = x - (area.left + 2 - scroll);
    size_t best = 0;
    int32_t bestDistance = INT32_MAX;
    for (size_t i = 0; i <= content.size(); ++i) {
        int32_t distance = std::abs(widthOf(i) - target);
        if (distance < bestDistance) {
            bestDistance = distance;
            best = i;
        }
    }
    caret = best;
    if (!extend)
        anchor = best;
    changed();
}

void editBoxImpl::draw(deviceContext& dc, int32_t top, bool hasFocus) {
    rect r{area.left, area.top + top, area.right, area.bottom + top};
    fill(dc, r, white);
    frame(dc, r, 1, black);
    rect inner = r.inset(2);
    if (inner.empty())
        return;
    keepCaretVisible();
    deviceContextSaver saved(dc);
    dc.setClip(dc.clip().intersected(inner));
    dc.selectFont(textFont);
    dc.setBackgroundMode(backgroundMode::transparent);
    int32_t x0 = inner.left - scroll;
    int32_t cell = textFont->cellHeight();
    int32_t lineTop = inner.top + (inner.height() - cell) / 2;
    rect line{x0, lineTop, x0 + widthOf(content.size()) + 4, lineTop + cell};
    dc.setTextColour(black);
    dc.drawText(text(), line, textLeft | textTop | textSingleLine | textNoClip);
    size_t from = std::min(anchor, caret), to = std::max(anchor, caret);
    if (from != to) {
        int32_t sx = x0 + widthOf(from);
        fill(dc, {sx, lineTop, x0 + widthOf(to), lineTop + cell}, highlight);
        dc.setTextColour(white);
        dc.drawText(encodeUtf8(std::u32string_view(content).substr(from, to - from)),
                    {sx, lineTop, line.right, lineTop + cell},
                    textLeft | textTop | textSingleLine | textNoClip);
    } else if (hasFocus) {
        int32_t cx = x0 + widthOf(caret);
        fill(dc, {cx, lineTop, cx + 1, lineTop + cell}, black);
    }
}

int32_t editBoxImpl::widthOf(size_t characters) const {
    if (characters == 0)
        return 0;
    return textFont->lineWidth(encodeUtf8(std::u32string_view(content).substr(0, characters)));
}

void editBoxImpl::keepCaretVisible() {
    int32_t room = std::max(1, area.width() - 5);
    int32_t caretX = widthOf(caret);
    if (caretX - scroll >= room)
        scroll = caretX - room + 1;
    if (caretX - scroll < 0)
        scroll = caretX;
    int32_t total = widthOf(content.size());
    if (scroll > 0 && total - scroll < room - 1)
        scroll = std::max(0, total - room + 1);
}

void editBoxImpl::erase(size_t from, size_t to) {
    content.erase(from, to - from);
    caret = anchor = from;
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
