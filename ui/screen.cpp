/*
 * Keeps a screen's one pop-up alive through its own tap, and draws pictures off screen before
 * copying them over. tapPopup raises tappingPopup around the pop-up's tap; openPopup, closePopup
 * and hover read that flag and leave the running pop-up in place. A drawing goes beginBuffer, the
 * caller's painting, then flushBuffer, which forgets the target again.
 */
#include "ui/screen.h"

#include "platform/resources.h"
#include "ui/activeWindow.h"
#include "ui/skin.h"

screen::screen(uiContext& ui) : ui(ui), activeSkin(createSkin(ui.skinSetting(), ui.metrics)) {}

screen::~screen() = default;

// Assigning to popup during its tap would destroy the object whose method is still running, so the
// new one waits in openedDuringTap.
void screen::openPopup(std::unique_ptr<activeWindow> opened) {
    if (tappingPopup)
        openedDuringTap = std::move(opened);
    else
        popup = std::move(opened);
}

void screen::hover(int32_t x, int32_t y) {
    if (popup && !tappingPopup && popup->hover(x, y))
        ui.repaint();
}

void screen::closePopup() {
    if (!tappingPopup)
        popup.reset();
}

void screen::tapPopup(int32_t x, int32_t y) {
    if (!popup)
        return;
    tappingPopup = true;
    popup->tap(x, y);
    tappingPopup = false;
    // Destroys the tapped pop-up. If the tap opened nothing, the null pointer moved in leaves the
    // screen without one.
    popup = std::move(openedDuringTap);
    ui.repaint();
}

deviceContext& bufferedDrawing::beginBuffer(deviceContext& target, int32_t width, int32_t height,
                                            bufferStart start) {
    bufferWidth = static_cast<uint16_t>(width);
    bufferHeight = static_cast<uint16_t>(height);
    targetDc = &target;
    if (!memoryDc || memoryDc->width() != width || memoryDc->height() != height)
        memoryDc = deviceContext::createMemory(width, height);
    // A fresh context's state, whatever the last pair left selected.
    deviceContext& dc = *memoryDc;
    dc.watchText(target.textWatching());
    dc.setClip(dc.target().bounds());
    dc.selectPen(blackPen());
    dc.selectBrush(whiteBrush());
    dc.selectFont(nullptr);
    dc.setTextColour(black);
    dc.setBackgroundColour(white);
    dc.setBackgroundMode(backgroundMode::transparent);
    // The content is the drawer's to paint, but picture skins leave their keyed corners alone:
    // let those show the window's background rather than whatever the buffer held.
    if (start == bufferStart::background)
        dc.fillRect(dc.target().bounds(), backgroundBrush());
    return dc;
}

void bufferedDrawing::flushBuffer(int32_t x, int32_t y) {
    // A flush without a beginBuffer since the last flush copies nothing.
    if (!targetDc || !memoryDc)
        return;
    targetDc->blockCopy(x, y, bufferWidth, bufferHeight, *memoryDc, 0, 0);
    targetDc = nullptr;
}

brush backgroundBrush() {
    static const brush stripes = brush::pattern(loadResourceBitmap(backgroundStripes));
    return stripes;
}
