#pragma once
// The application state every screen reaches: the project being edited, the current screen, the
// open pop-up, the line whose in-place edit is open, and the main window.

#include <cstdint>

class soundProject;
class screen;
class activeWindow;
class editOwner;
class window;

// Owned by the shell; none only while the project browser is shown.
extern soundProject* currentProject;
// Owned by the shell (child screens hand control back to their parent themselves).
extern screen* currentScreen;
// Set and cleared by the pop-up itself.
extern activeWindow* currentPopup;
// Set by the line that opens an edit box, cleared by its endEdit.
extern editOwner* currentEditOwner;
// Target of every repaint and owner of every message box.
extern window* mainWindow;

// Repetitions of a held tap after the first one, kept by the main window: 0 at the stylus-down
// and at the first repeat, then 1, 2, 3 ... every 100 ms.
extern int32_t tapRepeatCount;
// Stops the repetition of a held tap (an edit box taking the keyboard ends it).
void endTapRepetition();
extern void (*tapRepetitionEnder)();

// Asks for a paint of the whole main window (nothing happens without a window).
void repaint();
// Dispatches every pending window message.
void pumpMessages();
