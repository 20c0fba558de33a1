#pragma once
// What the headless window keeps beyond its interface, for the platform's own tests.

#include "platform/window.h"

// Dialogs that were still running when their script returned (ended with result 0).
int headlessUnfinishedDialogs(const headlessWindow& w);
// How often the window was brought to the front.
int headlessRaiseCount(const headlessWindow& w);
// The soft-key menus open now: 0 when closed, 1 with the main menu, more with submenus.
int headlessOpenMenus(const headlessWindow& w);
// Every text the window draws from now on, each line where it went, goes to the watcher;
// nullptr stops that.
void headlessWatchTexts(headlessWindow& w, textWatcher* watcher);
// Message boxes are drawn over the window, once each, before the script answers them.
void headlessDrawBoxes(headlessWindow& w, bool drawing);
