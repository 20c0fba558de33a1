// Message boxes: their layout, their buttons under the stylus and the keys, and the loop that
// waits for an answer. The core draws them in compose, over everything else.

#include "platform/windowInternal.h"

#include "base/utf8.h"

#include <algorithm>

namespace {

// The path with as much of its middle replaced by "…" as makes it fit the width, its file name
// kept whole; the path itself when it fits or has no folder to lose.
std::string shortenedPath(const std::string& path, font& f, int32_t width) {
    const size_t slash = path.rfind('/');
    if (f.lineWidth(path) <= width || slash == std::string::npos || slash == 0)
        return path;
    const std::string tail = path.substr(slash);
    // Where the folder's characters start, and its end.
    const std::string_view folder(path.data(), slash);
    std::vector<size_t> starts;
    for (size_t at = 0; at < slash; nextCharacter(folder, at))
        starts.push_back(at);
    starts.push_back(slash);
    // The most of the folder's start that still fits in front of "…" and the file name.
    size_t keep = starts.size() - 1;
    while (keep > 0 && f.lineWidth(path.substr(0, starts[keep]) + "…" + tail) > width)
        --keep;
    return path.substr(0, starts[keep]) + "…" + tail;
}

// Each line's path, from its first word with a '/' to the line's end (a file name may hold
// spaces), shortened to a line's width.
std::string withShortPaths(const std::string& text, font& f, int32_t width) {
    std::string out;
    size_t start = 0;
    while (true) {
        size_t end = text.find('\n', start);
        std::string line = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
        size_t slash = line.find('/');
        if (slash != std::string::npos) {
            size_t from = line.rfind(' ', slash);
            from = from == std::string::npos ? 0 : from + 1;
            line = line.substr(0, from) + shortenedPath(line.substr(from), f, width);
        }
        out += line;
        if (end == std::string::npos)
            break;
        out += '\n';
        start = end + 1;
    }
    return out;
}

} // namespace

std::vector<std::string> wrapBoxText(const std::string& text, font& f, int32_t width, size_t mostLines) {
    std::vector<std::string> lines = wrapToWidth(text, f, width);
    if (lines.size() > mostLines)
        lines = wrapToWidth(withShortPaths(text, f, width), f, width);
    if (lines.size() > mostLines)
        lines.resize(std::max<size_t>(mostLines, 1));
    return lines;
}

void windowCore::layoutBox(openBox& box, const std::string& text, const std::string& caption, boxIcon icon,
                           boxButtons buttons) {
    box.text = text;
    box.caption = caption.empty() ? config.title : caption;
    box.icon = icon;
    box.buttons = buttons;
    int32_t margin = px(10), pad = px(8), captionHeight = px(24), iconSize = px(32);
    int32_t buttonHeight = px(24), buttonWidth = px(64), gap = px(12);
    int32_t sw = screenWidth(), sh = screenHeight();
    int32_t w = std::max(sw - 2 * margin, 4 * pad + iconSize);
    int32_t textWidth = w - 3 * pad - iconSize;
    box.lineHeight = std::max(1, boxFont->cellHeight());
    // The box grows with its text up to the screen's height; no more lines than that fit.
    const int32_t around = captionHeight + pad + pad + buttonHeight + pad + 2;
    const size_t mostLines = size_t(std::max(1, (sh - around) / box.lineHeight));
    box.lines = wrapBoxText(box.text, *boxFont, textWidth, mostLines);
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

void windowCore::presentBoxOnce(const std::string& text, const std::string& caption, boxIcon icon,
                                boxButtons buttons) {
    if (!living)
        return;
    openBox box;
    layoutBox(box, text, caption, icon, buttons);
    boxes.push_back(&box);
    present();
    std::erase(boxes, &box);
    present();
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
    layoutBox(box, text, caption, icon, buttons);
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
