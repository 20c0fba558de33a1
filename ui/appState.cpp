/*
 * Defines the state shared by the screens; the pointers start null, and each function here does
 * nothing until the pointer it uses is set.
 */
#include "ui/appState.h"

#include "platform/window.h"

soundProject* currentProject = nullptr;
screen* currentScreen = nullptr;
activeWindow* currentPopup = nullptr;
editOwner* currentEditOwner = nullptr;
window* mainWindow = nullptr;
int32_t tapRepeatCount = 0;
void (*tapRepetitionEnder)() = nullptr;

void endTapRepetition() {
    if (tapRepetitionEnder)
        tapRepetitionEnder();
}

void repaint() {
    if (mainWindow)
        mainWindow->invalidate();
}

void pumpMessages() {
    if (mainWindow)
        mainWindow->pumpMessages();
}
