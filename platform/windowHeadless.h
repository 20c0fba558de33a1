#pragma once
// What the headless window keeps beyond its interface, for the platform's own tests.

#include "platform/window.h"

// Dialogs that were still running when their script returned (ended with result 0).
int headlessUnfinishedDialogs(const headlessWindow& w);
// How often the window was brought to the front.
int headlessRaiseCount(const headlessWindow& w);
// The soft-key menus open now: 0 when closed, 1 with the main menu, more with submenus.
int headlessOpenMenus(const headlessWindow& w);
