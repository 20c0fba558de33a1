// Message boxes: their layout, their buttons under the stylus and the keys, and the loop that
// waits for an answer. The core draws them in compose, over everything else.

#include "platform/windowInternal.h"

#include <algorithm>

namespace {

// Splits the text at line feeds and wraps each line at spaces to the width.
std::vector<std::string> wrapText(const std::string& text, font& f, int32_t width) {
    std::vector<std::string> lines;
    size_t start = 0;
    while (true) {
        size_t end = text.find('\n', start);
        std::string paragraph =
            text.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (!paragraph.empty() && paragraph.back() == '\r')
            paragraph.pop_back();
        std::string line;
        size_t i = 0;
        while (i <= paragraph.size()) {
            size_t space = paragraph.find(' ', i);
            if (space == std::string::npos)
                space = paragraph.size();
            std::string word = paragraph.substr(i, space - i);
            std::string tried = line.empty() ? word : line + " " + word;
            if (line.empty() || f.lineWidth(tried) <= width) {
                line = tried;
            } else {
                lines.push_back(line);
                line = word;
            }
            i = space + 1;
        }
        lines.push_back(line);
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    return lines;
}

} // namespace

void windowCore::layoutBox(openBox& box) {
    int32_t margin = px(10), pad = px(8), captionHeight = px(24), iconSize = px(32);
    int32_t buttonHeight = px(24), buttonWidth = px(64), gap = px(12);
    int32_t sw = screenWidth(), sh = screenHeight();
    int32_t w = std::max(sw - 2 * margin, 4 * pad + iconSize);
    int32_t textWidth = w - 3 * pad - iconSize;
    box.lines = wrapText(box.text, *boxFont, textWidth);
    box.lineHeight = std::max(1, boxFont->cellHeight());
    int32_t textHeight = int32_t(box.lines.size()) * box.lineHeight;
    int32_t content = std::max(iconSize, textHeight);
    int32_t h = captionHeight + pad + content + pad + buttonHeight + pad + 2;
    int32_t x = (sw - w) / 2, y = std::max(0, (sh - h) / 2);
    box.frame = rect::at(x, y, w, h);
    box.captionBar = rect::at(x + 1, y + 1, w - 2, captionHeight);
    box.iconRect = rect::at(x + pad, box.captionBar.bottom + pad, iconSize, iconSize);
    box.textRect = rect::at(box.iconRect.right + pad, box.captionBar.bottom + pad, textWidth, content);
    box.buttonRects.clear();
    box.buttonAnswers.clear();
    if (box.buttons == boxButtons::ok)
        box.buttonAnswers = {boxAnswer::ok};
    else if (box.buttons == boxButtons::yesNo)
        box.buttonAnswers = {boxAnswer::yes, boxAnswer::no};
    else
        box.buttonAnswers = {boxAnswer::yes, boxAnswer::no, boxAnswer::cancel};
    int32_t count = int32_t(box.buttonAnswers.size());
    int32_t rowWidth = count * buttonWidth + (count - 1) * gap;
    int32_t bx = x + (w - rowWidth) / 2, by = box.frame.bottom - 1 - pad - buttonHeight;
    for (int32_t i = 0; i < count; ++i)
        box.buttonRects.push_back(rect::at(bx + i * (buttonWidth + gap), by, buttonWidth, buttonHeight));
}

void windowCore::routeBox(openBox& box, const inputEvent& event) {
    using kind = inputEvent::kind;
    auto buttonAt = [&box](int32_t x, int32_t y) {
        for (size_t i = 0; i < box.buttonRects.size(); ++i)
            if (box.buttonRects[i].contains(x, y))
                return int(i);
        return -1;
    };
    switch (event.type) {
    case kind::stylusDown:
        press = pressTarget::box;
        box.pressedButton = buttonAt(event.x, event.y);
        requestPresent();
        break;
    case kind::stylusMove:
        break;
    case kind::stylusUp:
        if (press == pressTarget::box && box.pressedButton >= 0 &&
            buttonAt(event.x, event.y) == box.pressedButton) {
            box.answer = box.buttonAnswers[size_t(box.pressedButton)];
            box.answered = true;
        }
        box.pressedButton = -1;
        press = pressTarget::none;
        requestPresent();
        break;
    case kind::key:
        if (event.key == keyReturn) {
            box.answer = box.buttonAnswers.front();
            box.answered = true;
        } else if (event.key == keyEscape) {
            box.answer = box.buttonAnswers.back();
            box.answered = true;
        }
        break;
    default:
        break;
    }
}

boxAnswer windowCore::modalMessageBox(const std::string& text, const std::string& caption, boxIcon icon,
                                      boxButtons buttons, bool foreground) {
    if (foreground)
        backend.raise();
    // A box the window's end took away answers what does least: Cancel where there is one.
    boxAnswer fallback = buttons == boxButtons::ok      ? boxAnswer::ok
                         : buttons == boxButtons::yesNo ? boxAnswer::no
                                                        : boxAnswer::cancel;
    if (!living)
        return fallback;
    openBox box;
    box.text = text;
    box.caption = caption.empty() ? config.title : caption;
    box.icon = icon;
    box.buttons = buttons;
    layoutBox(box);
    modalStarts();
    boxes.push_back(&box);
    requestPresent();
    modalLoop([&box] { return box.answered; });
    std::erase(boxes, &box);
    if (press == pressTarget::box)
        press = pressTarget::none;
    giveFocusBack();
    if (living)
        present(); // the caller may work a long time before the next pump
    return box.answered ? box.answer : fallback;
}
