#include "editor/numberLine.h"

#include "editor/editorContext.h"
#include "editor/parameterLine.h"
#include "platform/window.h"
#include "ui/activeWindow.h"
#include "ui/skin.h"

#include <cctype>
#include <cstdio>
#include <limits>

namespace {

int32_t saturate(int64_t v) {
    if (v > std::numeric_limits<int32_t>::max())
        return std::numeric_limits<int32_t>::max();
    if (v < std::numeric_limits<int32_t>::min())
        return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(v);
}

} // namespace

std::string formatNumber(numberKind kind, int32_t value) {
    char text[64];
    switch (kind) {
    case kindFrequency:
        std::snprintf(text, sizeof text, "%ld Гц", long(value));
        break;
    case kindPercent:
        std::snprintf(text, sizeof text, "%ld %%", long(value));
        break;
    case kindTime: {
        auto ms = static_cast<uint32_t>(value);
        std::snprintf(text, sizeof text, "%u,%.3u c", ms / 1000, ms % 1000);
        break;
    }
    case kindCount:
        if (value > 0)
            std::snprintf(text, sizeof text, "%ld", long(value));
        else
            std::snprintf(text, sizeof text, "∞");
        break;
    default:
        text[0] = 0;
    }
    return text;
}

int32_t clampValue(numberKind kind, int32_t value, uint32_t sampleRate) {
    switch (kind) {
    case kindFrequency: {
        auto highest = static_cast<int64_t>(sampleRate / 2);
        if (value < 1)
            return 1;
        return value > highest ? saturate(highest) : value;
    }
    case kindPercent:
        return value < -1000 ? -1000 : value > 1000 ? 1000 : value;
    case kindTime:
    case kindCount:
        return value < 0 ? 0 : value;
    }
    return value;
}

int32_t parseNumber(const std::string& text) {
    size_t i = 0;
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i])))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';
    int64_t value = 0;
    for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i)
        value = std::min<int64_t>(value * 10 + (text[i] - '0'), int64_t(1) << 40);
    return saturate(negative ? -value : value);
}

numberLine::numberLine(screenWithLinesAndScrolling* owner, std::string label, numberKind kind, int32_t* value)
    : scrLine(owner, std::move(label)), kind(kind), value(value) {}

numberLine::~numberLine() {
    // The editor can go away with the box still open; the box goes with it.
    if (owner->ui.currentEditOwner == this)
        owner->ui.currentEditOwner = nullptr;
}

void numberLine::markProject() {
    editorOf(*this).projectChanged();
}

void numberLine::draw(deviceContext& target, int32_t lineY) {
    const int32_t w = owner->usableWidth(), l = owner->ui.metrics.lineHeight, r = owner->rowHeight,
                  s = valueColumnWidth(w);
    deviceContext& dc = beginParameterLine(*this, target, lineY, w - s - 5);
    if (kind == kindFrequency)
        owner->activeSkin->drawMenuIcon(dc, w - s - l - 5, 2);
    dc.drawText(formatNumber(kind, *value), {w - s, 0, w, r}, textSingleLine | textVCentre | textLeft);
    owner->activeSkin->drawArrowButton(dc, w - l + 1, 1, arrow::up);
    owner->activeSkin->drawArrowButton(dc, w - 2 * l + 2, 1, arrow::down);
    flushBuffer(0, lineY);
}

void numberLine::stepValue(int32_t step) {
    editorContext& editor = editorOf(*this);
    if (editor.tapRepeatCount > 50)
        step *= 50;
    else if (editor.tapRepeatCount > 10)
        step *= 5;
    *value = clampValue(kind, saturate(int64_t(*value) + step), editor.sampleRate());
    markProject();
    // Only this line changes: draw it straight onto the window, so held buttons repeat smoothly.
    if (window* mainWindow = editor.mainWindow) {
        deviceContext& dc = mainWindow->beginDirectDrawing();
        dc.selectBrush(lightGreyBrush());
        dc.setBackgroundMode(backgroundMode::transparent);
        draw(dc, y);
        mainWindow->endDirectDrawing();
    }
}

void numberLine::tap(int32_t x) {
    const int32_t w = owner->usableWidth(), r = owner->rowHeight, s = valueColumnWidth(w);
    const int32_t d = (w - x) / r;
    if (d == 0) {
        stepValue(+1);
    } else if (d == 1) {
        stepValue(-1);
    } else if (w - x < s) {
        window* mainWindow = owner->ui.mainWindow;
        if (!mainWindow)
            return;
        char initial[32];
        std::snprintf(initial, sizeof initial, " %ld", long(*value));
        edit =
            mainWindow->createEditBox(rect::at(w - s - 5, y, s - 2 * r + 7, r - 1), owner->boldFont, initial);
        edit->focus();
        edit->selectAll();
        owner->ui.currentEditOwner = this;
        owner->ui.endTapRepetition();
    } else if (kind == kindFrequency) {
        notes = buildNoteMenu(*value);
        owner->openPopup(std::make_unique<menuWindow>(*owner, notes.items.c_str(), x, y, this));
        owner->ui.repaint();
    }
}

void numberLine::endEdit() {
    std::string typed = edit ? edit->text() : std::string();
    if (typed.size() > 127)
        typed.resize(127);
    edit.reset();
    owner->ui.currentEditOwner = nullptr;
    owner->ui.repaint();
    int32_t entered = parseNumber(typed);
    if (entered == *value)
        return;
    *value = clampValue(kind, entered, editorOf(*this).sampleRate());
    markProject();
}

void numberLine::cancelEdit() {
    edit.reset();
    owner->ui.currentEditOwner = nullptr;
    owner->ui.repaint();
}

void numberLine::menuItemChosen(uint32_t index) {
    int32_t chosen = index < notes.frequencies.size() ? notes.frequencies[index] : *value;
    if (chosen != *value) {
        *value = clampValue(kind, chosen, editorOf(*this).sampleRate());
        markProject();
    }
    owner->ui.repaint();
}
