#include "ui/uiContext.h"

#include "platform/window.h"
#include "ui/screen.h"

void uiContext::repaint() {
    if (mainWindow)
        mainWindow->invalidate();
}

void uiContext::pumpMessages() {
    if (mainWindow)
        mainWindow->pumpMessages();
}

void uiContext::commitOpenEdit() {
    if (currentEditOwner)
        currentEditOwner->endEdit();
}

void uiContext::cancelOpenEdit() {
    if (currentEditOwner)
        currentEditOwner->cancelEdit();
}
