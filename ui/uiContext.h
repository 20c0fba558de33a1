#pragma once
// What every screen, line and pop-up shares, handed to them by the program that owns them: the
// sizes of the screen, whom to tell things, and the questions only the program can answer (the
// skin setting, the main window they draw on, the count of a held tap's repeats). It also keeps
// the line whose in-place edit is open. What a kind of screen asks beyond this comes through a
// context of its own.

#include <cstdint>

class editOwner;
class messages;
class window;

// The sizes every widget is scaled by, fixed once from the screen width before the window exists:
// screens wider than 360 pixels use the large variant of every size, font and picture.
struct displayMetrics {
    uint16_t lineHeight = 18; // 18, or 36 on a large screen
    bool largeScreen = false;

    static displayMetrics forScreenWidth(int32_t screenWidth) {
        bool large = screenWidth > 360;
        return {static_cast<uint16_t>(large ? 36 : 18), large};
    }
    // The small or the large variant of a size.
    int32_t scaled(int32_t small, int32_t large) const { return largeScreen ? large : small; }
};

class uiContext {
public:
    uiContext(displayMetrics metrics, messages& out) : metrics(metrics), out(out) {}
    virtual ~uiContext() = default;
    uiContext(const uiContext&) = delete;
    uiContext& operator=(const uiContext&) = delete;

    // Asks for a paint of the whole main window (nothing happens without a window).
    void repaint();
    // Dispatches every pending window message.
    void pumpMessages();
    // Commits the open in-place edit, if any.
    void commitOpenEdit();
    // Closes the open edit box, if any, without taking what was typed.
    void cancelOpenEdit();

    // The line that opened an edit box says so, and says so again when the box goes (its edit
    // ended, or the line itself goes while the box is open).
    void editOpened(editOwner& owner) { openEdit = &owner; }
    void editClosed(const editOwner& owner) {
        if (openEdit == &owner)
            openEdit = nullptr;
    }
    editOwner* currentEditOwner() const { return openEdit; }

    // Stops the repetition of a held tap (an edit box taking the keyboard ends it).
    virtual void endTapRepetition() {}
    // While a rendering runs the list stays as it was drawn under the progress window.
    virtual bool rendering() const { return false; }
    // False only while no project is open (the project browser shown at start).
    virtual bool projectOpen() const { return true; }
    // The skin new screens are drawn with: 0 Standart, 1 White, 2 Red, 3 Blue.
    virtual uint32_t skinSetting() const { return 1; }
    // Target of every repaint and owner of every message box; none in tests without a window.
    virtual window* mainWindow() const { return nullptr; }
    // Repetitions of a held tap after the first one: 0 at the stylus-down and at the first repeat,
    // then 1, 2, 3 ... every 100 ms.
    virtual int32_t tapRepeatCount() const { return 0; }

    // Fixed by the program when it makes the context; a test sizes its own before making screens.
    displayMetrics metrics;
    messages& out;

protected:
    // The screen holding the edit box's line went: no edit is open any more.
    void forgetOpenEdit() { openEdit = nullptr; }

private:
    editOwner* openEdit = nullptr;
};
