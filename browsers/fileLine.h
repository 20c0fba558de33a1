#pragma once
// The lines of the file browsers and the list screen they share. A line is two rows high: the
// file's name in bold, under it the date and what the file holds in a muted blue, and the play
// square at its right end. A tap on the square plays the file; a tap elsewhere takes it.

#include "browsers/folderListing.h"
#include "platform/geometry.h"
#include "ui/screenWithLinesAndScrolling.h"

#include <cstdint>
#include <ctime>
#include <functional>
#include <string>

class fileLine;

// The colour of a line's second row.
inline constexpr colour fileInfoColour = rgb(96, 96, 128);
// The colour of a file the program cannot read, and of the list's headings.
inline constexpr colour greyedColour = rgb(150, 150, 150);

// A list of the files of one folder, lines twice the line height.
class fileBrowser : public screenWithLinesAndScrolling {
public:
    fileBrowser(uiContext& ui, std::string folder);

    // The line's text part and its play square were tapped.
    virtual void take(fileLine& line) = 0;
    virtual void play(fileLine& line) = 0;

    // The path of a listed file: in the folder, or where a line of another folder says.
    std::string pathOf(const fileLine& line) const;

    std::string folder; // ends with '/'
};

class fileLine : public scrLine {
public:
    // The line of a listed file: its name shown safely, info as the second row.
    fileLine(fileBrowser* browser, const listedFile& file, std::string info);

    void draw(deviceContext& dc, int32_t y) override;
    void tap(int32_t x) override;

    // Where the play square is drawn, in the line's own coordinates.
    static rect playSquare(const displayMetrics& metrics, int32_t usableWidth, int32_t rowHeight);

    fileBrowser* browser;
    std::string fileName; // the real name in the folder, extension included
    std::string baseName; // without the extension
    std::string info;
    // What kind of file it is ("FLAC"), drawn at the first row's right end; empty for none.
    std::string kind;
    // A file the program cannot read: drawn grey, info says why, without a play square; a tap
    // says why in a box.
    bool readable = true;
    // The file's whole path when it lies outside the browser's folder.
    std::string fullPath;
};

// A line of one text across the list: a heading, grey, that takes no tap, or a line that does
// something when tapped.
class browserTextLine : public scrLine {
public:
    browserTextLine(screenWithLinesAndScrolling* owner, std::string text, std::function<void()> tapped = {})
        : scrLine(owner, std::move(text)), tapped(std::move(tapped)) {}

    void draw(deviceContext& dc, int32_t y) override;
    void tap(int32_t x) override;

    std::function<void()> tapped;
};

// The second rows: "05.03.2009  07:04:09   2 дор, 5 эф" and "05.03.2009  07:04:09   2.500 сек,
// 22050 Гц", the date in local time. A row too wide for its line keeps its part after the date
// whole, at the right end of the text part, and shortens the date.
std::string projectFileInfo(std::time_t modified, uint32_t trackCount, uint32_t effectCount);
std::string wavFileInfo(std::time_t modified, uint32_t sampleRate, uint32_t durationMs);
// "05.03.2009  07:04:09   формат не поддерживается": why the program cannot read the file.
std::string unreadableFileInfo(std::time_t modified, const std::string& reason);
