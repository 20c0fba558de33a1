/*
 * Passes repaints and message pumping to the main window, and edit endings to the open edit's
 * owner, if there is one.
 */
#include "ui/uiContext.h"

#include "platform/window.h"
#include "ui/screen.h"

void uiContext::repaint() {
    if (window* w = mainWindow())
        w->invalidate();
}

void uiContext::pumpMessages() {
    if (window* w = mainWindow())
        w->pumpMessages();
}

void uiContext::commitOpenEdit() {
    if (openEdit)
        openEdit->endEdit();
}

void uiContext::cancelOpenEdit() {
    if (openEdit)
        openEdit->cancelEdit();
}
