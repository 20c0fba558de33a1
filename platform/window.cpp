// The main window's shared parts: menus and their radio groups, the event queue and its dispatch,
// timers, and the platform's own drawing (title strip, soft-key bar, menus, message boxes, edit
// boxes). Both backends run on this core; they differ only in where input, time and the finished
// picture come from and go to.

#include "platform/windowCore.h"

#include "platform/utf8.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>

// ---------------------------------------------------------------------------------------------
// Menus

namespace {

// Depth first, an item before its own submenu, so the first match in menu order wins. The pointer
// goes into the menu's own vectors and holds only until they change.
menuItem* findIn(std::vector<menuItem>& items, int command) {
    for (auto& item : items) {
        if (item.command == command)
            return &item;
        if (menuItem* found = findIn(item.submenu, command))
            return found;
    }
    return nullptr;
}

// Marks every item of the range at any depth and leaves those outside it alone. If checked lies
// outside the range, the whole group ends up without a mark.
void markIn(std::vector<menuItem>& items, int first, int last, int checked) {
    for (auto& item : items) {
        if (item.command >= first && item.command <= last)
            item.radioMark = item.command == checked;
        markIn(item.submenu, first, last, checked);
    }
}

// An item that has a submenu does not count by its own command, since choosing it opens the
// submenu and sends nothing; only its children can match.
bool sends(const std::vector<menuItem>& items, int command) {
    for (auto& item : items)
        if ((item.submenu.empty() && item.command == command) || sends(item.submenu, command))
            return true;
    return false;
}

} // namespace

menuItem* menu::find(int command) {
    if (command == 0)
        return nullptr; // separators and submenu items carry 0
    return findIn(items, command);
}

void checkRadioItem(menu& m, int firstCommand, int lastCommand, int checkedCommand) {
    markIn(m.items, firstCommand, lastCommand, checkedCommand);
}

// ---------------------------------------------------------------------------------------------
// Drawing helpers

namespace {

constexpr colour titleTop = rgb(36, 84, 168);
constexpr colour titleBottom = rgb(12, 40, 104);
constexpr colour barTop = rgb(72, 72, 80);
constexpr colour barBottom = rgb(26, 26, 30);
constexpr colour barEdge = rgb(128, 128, 138);
constexpr colour barDivider = rgb(100, 100, 110);
// Shared by pressed soft keys, lit menu items, selected text in edit boxes and pressed message-box
// buttons, each of which puts white text over it.
constexpr colour highlight = rgb(16, 52, 128);
constexpr colour shadow = rgb(72, 72, 72);
constexpr colour buttonFace = rgb(222, 228, 238); // bluish: no grey of antialiased text
constexpr colour separatorGrey = rgb(150, 150, 150);
constexpr colour errorRed = rgb(204, 32, 32);
constexpr colour warningYellow = rgb(248, 196, 0);
constexpr colour informationBlue = rgb(32, 84, 200);

void fill(deviceContext& dc, const rect& r, colour c) {
    dc.fillRect(r, brush::solid(c));
}

// The strips lie inside r, so a frame does not make a box any larger.
void frame(deviceContext& dc, const rect& r, int32_t thickness, colour c) {
    fill(dc, {r.left, r.top, r.right, r.top + thickness}, c);
    fill(dc, {r.left, r.bottom - thickness, r.right, r.bottom}, c);
    fill(dc, {r.left, r.top, r.left + thickness, r.bottom}, c);
    fill(dc, {r.right - thickness, r.top, r.right, r.bottom}, c);
}

// t runs from 0 for a to 1 for b. The difference is taken in int, so it may be negative: from 36
// to 12 at 0.5 gives 24.
colour blend(colour a, colour b, double t) {
    auto mix = [t](uint8_t x, uint8_t y) { return uint8_t(std::lround(x + (y - x) * t)); };
    return rgb(mix(redOf(a), redOf(b)), mix(greenOf(a), greenOf(b)), mix(blueOf(a), blueOf(b)));
}

void gradient(deviceContext& dc, const rect& r, colour top, colour bottom) {
    // Divides by the number of steps, not of rows, so that the last row gets exactly the bottom
    // colour: 26 rows make 25 steps. The max keeps a single row from dividing by 0.
    int32_t h = std::max(1, r.height() - 1);
    for (int32_t y = r.top; y < r.bottom; ++y)
        fill(dc, {r.left, y, r.right, y + 1}, blend(top, bottom, double(y - r.top) / h));
}

// Pixels whose centres lie within the shape.
template <class inside> void plotShape(deviceContext& dc, const rect& box, colour c, inside test) {
    for (int32_t y = box.top; y < box.bottom; ++y)
        for (int32_t x = box.left; x < box.right; ++x)
            if (test(x + 0.5, y + 0.5))
                dc.setPixel(x, y, c);
}

void fillCircle(deviceContext& dc, double cx, double cy, double radius, colour c) {
    // Rounded outwards so that the box holds each pixel the circle may touch; the test on pixel
    // centres then decides.
    rect box{int32_t(std::floor(cx - radius)), int32_t(std::floor(cy - radius)),
             int32_t(std::ceil(cx + radius)), int32_t(std::ceil(cy + radius))};
    plotShape(dc, box, c, [&](double x, double y) {
        return (x - cx) * (x - cx) + (y - cy) * (y - cy) <= radius * radius;
    });
}

// A right-pointing arrow of the given height with its tip just left of tipX.
void rightArrow(deviceContext& dc, int32_t tipX, int32_t centreY, int32_t height, colour c) {
    // A height of 9 gives half 4 and nine rows: the middle one is 5 pixels long and ends just
    // before tipX, the outer two are 1 pixel long. All rows start at the same base.
    int32_t half = height / 2, base = tipX - half - 1;
    for (int32_t dy = -half; dy <= half; ++dy) {
        int32_t length = half - std::abs(dy) + 1;
        fill(dc, {base, centreY + dy, base + length, centreY + dy + 1}, c);
    }
}

void drawIcon(deviceContext& dc, const rect& box, boxIcon icon) {
    double size = box.width();
    double cx = box.left + size / 2, cy = box.top + size / 2;
    // Corners are given as fractions of the icon's size, so the marks grow with it.
    auto bar = [&](double x0, double y0, double x1, double y1, colour c) {
        fill(dc,
             {int32_t(std::lround(box.left + x0 * size)), int32_t(std::lround(box.top + y0 * size)),
              int32_t(std::lround(box.left + x1 * size)), int32_t(std::lround(box.top + y1 * size))},
             c);
    };
    switch (icon) {
    case boxIcon::error: {
        fillCircle(dc, cx, cy, size / 2, errorRed);
        double reach = size * 0.22, half = size * 0.07;
        // A cross made of two diagonal strokes. A point's distance from a diagonal is its |dx -
        // dy| or |dx + dy| divided by the root of 2, hence the 1.414; half is half of a stroke's
        // thickness, and reach cuts the ends off square.
        plotShape(dc, box, white, [&](double x, double y) {
            double dx = x - cx, dy = y - cy;
            bool near = std::abs(dx) <= reach && std::abs(dy) <= reach;
            return near && (std::abs(dx - dy) <= half * 1.414 || std::abs(dx + dy) <= half * 1.414);
        });
        break;
    }
    case boxIcon::warning: {
        double top = box.top + size * 0.04, bottom = box.top + size * 0.96, halfBase = size * 0.5;
        plotShape(dc, box, warningYellow, [&](double x, double y) {
            if (y < top || y > bottom)
                return false;
            // The half width grows evenly from 0 at the top to halfBase at the bottom, which makes
            // the triangle.
            return std::abs(x - cx) <= (y - top) / (bottom - top) * halfBase;
        });
        bar(0.44, 0.30, 0.56, 0.70, black);
        bar(0.44, 0.76, 0.56, 0.88, black);
        break;
    }
    case boxIcon::information:
        fillCircle(dc, cx, cy, size / 2, informationBlue);
        bar(0.44, 0.18, 0.56, 0.30, white);
        bar(0.44, 0.38, 0.56, 0.80, white);
        break;
    }
}

// Splits the text at line feeds and wraps each line at spaces to the width.
std::vector<std::string> wrapText(const std::string& text, font& f, int32_t width) {
    std::vector<std::string> lines;
    size_t start = 0;
    while (true) {
        size_t end = text.find('\n', start);
        std::string paragraph =
            text.substr(start, end == std::string::npos ? std::string::npos : end - start);
        // So that text with CR LF line ends wraps like text with line feeds alone.
        if (!paragraph.empty() && paragraph.back() == '\r')
            paragraph.pop_back();
        std::string line;
        size_t i = 0;
        // The end itself is included, so an empty paragraph still takes one round with an empty
        // word and gives one empty line; blank lines in a message are kept.
        while (i <= paragraph.size()) {
            size_t space = paragraph.find(' ', i);
            if (space == std::string::npos)
                space = paragraph.size();
            std::string word = paragraph.substr(i, space - i);
            std::string tried = line.empty() ? word : line + " " + word;
            // A first word is taken whatever its width, so a word wider than the box stays whole
            // on a line of its own instead of leaving an empty line before it.
            if (line.empty() || f.lineWidth(tried) <= width) {
                line = tried;
            } else {
                lines.push_back(line);
                line = word;
            }
            i = space + 1;
        }
        lines.push_back(line);
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    return lines;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// The platform's own parts over the picture

struct openMenu {
    // Not owned: points at the bar's right menu or at the submenu of an item in it. The open menus
    // must therefore be cleared whenever the bar is replaced, as setSoftKeyBar does.
    std::vector<menuItem>* items = nullptr;
    rect box;
    // One for each item, separators included, so that the same index serves for both; placeMenu
    // fills it.
    std::vector<rect> itemRects;
    // The item lit by the stylus or the arrow keys, -1 for none.
    int highlight = -1;
    int openedFrom = -1;   // the parent's item this submenu belongs to
    bool leftwards = true; // submenus cascade the way their parent went, away from the right key
};

// A message box while it is being asked. It is a local of modalMessageBox, and the core's list
// only points at it; layoutBox works out the rectangles and lines from the text and the screen
// size.
struct openBox {
    std::string text, caption;
    boxIcon icon = boxIcon::information;
    boxButtons buttons = boxButtons::ok;
    // Once set, activeBox passes this box over and input goes to what lies behind it, even if its
    // own loop has not returned yet.
    bool answered = false;
    boxAnswer answer = boxAnswer::ok;
    // The button the stylus went down on, -1 for none; it stays set until the stylus comes up or
    // the focus is lost.
    int pressedButton = -1;
    rect frame, captionBar, iconRect, textRect;
    std::vector<std::string> lines;
    int32_t lineHeight = 0;
    std::vector<rect> buttonRects;
    // In step with buttonRects. The order matters to the keyboard: Return gives the first answer
    // and Escape the last.
    std::vector<boxAnswer> buttonAnswers;
};

// The one-line field: text as characters, a caret and a selection between anchor and caret.
class editBoxImpl : public editBox {
public:
    editBoxImpl(windowCore& owner, const rect& bounds, std::shared_ptr<font> f, const std::string& text,
                uint64_t serial)
        : serial(serial), owner(&owner), area(bounds), textFont(std::move(f)), content(decodeUtf8(text)),
          caret(content.size()), anchor(content.size()) {}
    // The box belongs to whoever called createEditBox and may outlive the window; the core has
    // then cleared owner and there is nobody to tell.
    ~editBoxImpl() override {
        if (owner)
            owner->editBoxGone(this);
    }

    std::string text() const override { return encodeUtf8(content); }
    void setText(const std::string& utf8) override {
        content = decodeUtf8(utf8);
        caret = anchor = content.size();
        changed();
    }
    void selectAll() override {
        anchor = 0;
        caret = content.size();
        changed();
    }
    void focus() override {
        if (owner)
            owner->editBoxFocused(this);
    }
    rect bounds() const override { return area; }

    // The editing keys; false for keys the box leaves to the window.
    bool key(int code) {
        size_t from = std::min(anchor, caret), to = std::max(anchor, caret);
        // The whole code is compared, modifiers included, so an arrow held with Shift or Ctrl is
        // not an editing key here and goes on to the window or dialog.
        switch (code) {
        case keyBackspace:
            if (from != to)
                erase(from, to);
            else if (caret > 0)
                erase(caret - 1, caret);
            break;
        case keyDelete:
            if (from != to)
                erase(from, to);
            else if (caret < content.size())
                erase(caret, caret + 1);
            break;
        case keyLeft:
            // A selection collapses to its left edge and the caret moves no further; without one
            // it steps left and stops at 0. Right does the same towards the other end.
            caret = anchor = from != to ? from : caret > 0 ? caret - 1 : 0;
            break;
        case keyRight:
            caret = anchor = from != to ? to : std::min(content.size(), caret + 1);
            break;
        case keyHome:
            caret = anchor = 0;
            break;
        case keyEnd:
            caret = anchor = content.size();
            break;
        default:
            // Digit keys type their text, which arrives separately as text input.
            return code >= keyDigit0 && code <= keyDigit0 + 9;
        }
        changed();
        return true;
    }

    void type(const std::string& utf8) {
        std::u32string typed;
        for (char32_t c : decodeUtf8(utf8))
            if (c >= 0x20 && c != 0x7F)
                typed.push_back(c);
        size_t from = std::min(anchor, caret), to = std::max(anchor, caret);
        // What the limit leaves once the selection is gone: 30010 characters with 20 selected
        // leave room for 10. The min makes a text already over the limit give 0 instead of
        // wrapping round.
        size_t room = limit - std::min(limit, content.size() - (to - from));
        if (typed.size() > room)
            typed.resize(room);
        // With a selection the replacement goes ahead even if nothing printable came, which
        // deletes the selected characters.
        if (typed.empty() && from == to)
            return;
        content.replace(from, to - from, typed);
        caret = anchor = from + typed.size();
        changed();
    }

    // A tap at x (client coordinates) puts the caret at the nearest character boundary; a drag
    // extends the selection from where the tap began.
    void tapAt(int32_t x, bool extend) {
        // From client coordinates to a distance from the text's start, the reverse of draw, where
        // the text begins 2 pixels inside the box and is moved left by the scroll. With area.left
        // 10, scroll 5 and x 20 the target is 13.
        int32_t target = x - (area.left + 2 - scroll);
        size_t best = 0;
        int32_t bestDistance = INT32_MAX;
        for (size_t i = 0; i <= content.size(); ++i) {
            int32_t distance = std::abs(widthOf(i) - target);
            if (distance < bestDistance) {
                bestDistance = distance;
                best = i;
            }
        }
        caret = best;
        if (!extend)
            anchor = best;
        changed();
    }

    void draw(deviceContext& dc, int32_t top, bool hasFocus) {
        // The bounds are in client coordinates but the context is the whole screen's, so compose
        // passes the title strip's height as top.
        rect r{area.left, area.top + top, area.right, area.bottom + top};
        fill(dc, r, white);
        frame(dc, r, 1, black);
        rect inner = r.inset(2);
        if (inner.empty())
            return;
        // The scroll is brought up to date only here, so between draws a tap is measured against
        // the scroll the user last saw.
        keepCaretVisible();
        deviceContextSaver saved(dc);
        dc.setClip(dc.clip().intersected(inner));
        dc.selectFont(textFont);
        dc.setBackgroundMode(backgroundMode::transparent);
        int32_t x0 = inner.left - scroll;
        int32_t cell = textFont->cellHeight();
        int32_t lineTop = inner.top + (inner.height() - cell) / 2;
        rect line{x0, lineTop, x0 + widthOf(content.size()) + 4, lineTop + cell};
        // The whole text goes down in black first; the band then covers the selected part and that
        // part is written again in white.
        dc.setTextColour(black);
        dc.drawText(text(), line, textLeft | textTop | textSingleLine | textNoClip);
        size_t from = std::min(anchor, caret), to = std::max(anchor, caret);
        if (from != to) {
            int32_t sx = x0 + widthOf(from);
            fill(dc, {sx, lineTop, x0 + widthOf(to), lineTop + cell}, highlight);
            dc.setTextColour(white);
            dc.drawText(encodeUtf8(std::u32string_view(content).substr(from, to - from)),
                        {sx, lineTop, line.right, lineTop + cell},
                        textLeft | textTop | textSingleLine | textNoClip);
        } else if (hasFocus) {
            int32_t cx = x0 + widthOf(caret);
            fill(dc, {cx, lineTop, cx + 1, lineTop + cell}, black);
        }
    }

    // Called by the core's destructor; from then on the box still edits its text but asks nobody
    // to show it.
    void detach() { owner = nullptr; }

    // Order of creation. editBoxVisible compares it with the serial noted when a dialog opened to
    // tell whether the dialog covers the box.
    const uint64_t serial;

private:
    int32_t widthOf(size_t characters) const {
        if (characters == 0)
            return 0;
        return textFont->lineWidth(encodeUtf8(std::u32string_view(content).substr(0, characters)));
    }

    void keepCaretVisible() {
        // Two pixels of border and inset on each side and one column for the caret. A box 100 wide
        // has room 95; a caret at 200 gives scroll 106 and stands in column 94 of the 96 inside.
        int32_t room = std::max(1, area.width() - 5);
        int32_t caretX = widthOf(caret);
        if (caretX - scroll >= room)
            scroll = caretX - room + 1;
        if (caretX - scroll < 0)
            scroll = caretX;
        int32_t total = widthOf(content.size());
        // A text that got shorter is pulled back until its end stands at the right again, or to 0
        // when it fits.
        if (scroll > 0 && total - scroll < room - 1)
            scroll = std::max(0, total - room + 1);
    }

    void erase(size_t from, size_t to) {
        content.erase(from, to - from);
        caret = anchor = from;
    }

    // Asks for a new screen picture only: edit boxes are drawn by compose over the client picture,
    // so the application need not paint again.
    void changed() {
        if (owner)
            owner->requestPresent();
    }

    windowCore* owner;
    rect area;
    std::shared_ptr<font> textFont;
    std::u32string content;
    size_t caret = 0, anchor = 0;
    size_t limit = 30000; // the usual ceiling of a one-line field
    int32_t scroll = 0;
};

// ---------------------------------------------------------------------------------------------
// The core

windowCore::windowCore(const windowConfig& configIn, windowEvents& events, windowBackend& backend,
                       bool nestedLoops)
    : config(configIn), events(events), backend(backend), nestedLoops(nestedLoops) {
    // The configuration is a copy, corrected here so that the sizes worked out below start from at
    // least 64 by 64 pixels.
    config.screenWidth = std::max<int32_t>(config.screenWidth, 64);
    config.screenHeight = std::max<int32_t>(config.screenHeight, 64);
    config.zoom = std::clamp<int32_t>(config.zoom, 1, 16);
    // The bars are 26 pixels on a 320-pixel screen and grow with the screen's long side.
    int32_t longSide = std::max(config.screenWidth, config.screenHeight);
    // Adding half the divisor rounds to the nearest: 320 gives 4240 / 160, which is 26, and 640
    // gives 8400 / 160, which is 52.
    barHeight = std::max(8, (longSide * 13 + 80) / 160);
    scale = longSide / 320.0;
    defaultFont = createFont({"Tahoma", 13, 400, false});
    barFont = createFont({"Tahoma", px(13), 700, true});
    menuFont = createFont({"Tahoma", px(13), 400, true});
    boxFont = menuFont;
    boxCaptionFont = barFont;
    // Last, because the client bitmap's height is the screen's less two bars and so needs
    // barHeight.
    layout();
}

windowCore::~windowCore() {
    // Boxes still alive would otherwise call a core that is gone when they change or are
    // destroyed.
    for (editBoxImpl* box : editBoxes)
        box->detach();
}

int32_t windowCore::screenWidth() const {
    // The configuration keeps the unturned size; a turned screen just swaps the two sides.
    return turned ? config.screenHeight : config.screenWidth;
}
int32_t windowCore::screenHeight() const {
    return turned ? config.screenWidth : config.screenHeight;
}
int32_t windowCore::clientHeight() const {
    // One bar for the title strip and one for the soft keys.
    return std::max(0, screenHeight() - 2 * barHeight);
}
rect windowCore::clientRect() const {
    return rect::at(0, barHeight, clientWidth(), clientHeight());
}
rect windowCore::softKeyRect() const {
    return {0, barHeight + clientHeight(), screenWidth(), screenHeight()};
}

rect windowCore::leftKeyRect() const {
    rect r = softKeyRect();
    // The bar starts at x 0, so half its width is also where the keys meet. With 241 pixels the
    // left key takes 0 to 120 and the right key the odd pixel.
    r.right = r.width() / 2;
    return r;
}

rect windowCore::rightKeyRect() const {
    rect r = softKeyRect();
    r.left = r.width() / 2;
    return r;
}

int32_t windowCore::px(double n) const {
    // Turns a length meant for a 320-pixel screen into this one's: 13 becomes 26 at scale 2. Never
    // below 1, so that thin lines do not vanish on a small screen.
    return int32_t(std::max(1L, std::lround(n * scale)));
}

void windowCore::layout() {
    screenBitmap.resize(screenWidth(), screenHeight());
    // The client picture is replaced by a black one, so whoever calls this has to see to a new
    // paint afterwards.
    clientBitmap = bitmap(clientWidth(), clientHeight(), black);
}

void windowCore::start() {
    // Shows the bars round a black client area at once; the application's first paint follows with
    // the next pump.
    present();
    invalidate();
}

point windowCore::toClient(int32_t x, int32_t y) const {
    // Clamped to the client area, so a drag that leaves it is reported at its edge: with a bar of
    // 26, y 10 becomes 0.
    return {std::clamp(x, 0, std::max(0, clientWidth() - 1)),
            std::clamp(y - barHeight, 0, std::max(0, clientHeight() - 1))};
}

// ---- queue, timers, paint

void windowCore::invalidate() {
    // Only the first request since the last paint wakes the backend; further ones merge into the
    // paint already due.
    if (!paintPending.exchange(true))
        backend.wake();
}

void windowCore::setTimer(int id, uint32_t milliseconds) {
    // An id names one timer, so setting it again starts it afresh. This comes before the test for
    // a living window, so the old one goes in any case.
    killTimer(id);
    if (!living)
        return;
    // An interval of 0 would leave the timer due at the very moment it was rescheduled for, and
    // one pump could fire it without end.
    uint32_t interval = std::max<uint32_t>(milliseconds, 1);
    timers.push_back({id, interval, backend.clockNow() + interval, ++timerOrder});
}

void windowCore::killTimer(int id) {
    std::erase_if(timers, [id](const timerEntry& t) { return t.id == id; });
}

uint64_t windowCore::nextTimerDue() const {
    uint64_t next = UINT64_MAX;
    for (auto& t : timers)
        next = std::min(next, t.due);
    return next;
}

uint32_t windowCore::timeUntilNextTimer() const {
    uint64_t next = nextTimerDue(), now = backend.clockNow();
    if (next == UINT64_MAX)
        return UINT32_MAX;
    // UINT32_MAX means that there is no timer, so a very long wait is capped one below it. A timer
    // already overdue gives 0, no waiting.
    return next <= now ? 0 : uint32_t(std::min<uint64_t>(next - now, UINT32_MAX - 1));
}

bool windowCore::fireDueTimer(uint64_t moment) {
    timerEntry* due = nullptr;
    // The earliest due goes first, and of two due at the same time the one set earlier.
    for (auto& t : timers)
        if (t.due <= moment && (!due || t.due < due->due || (t.due == due->due && t.order < due->order)))
            due = &t;
    if (!due)
        return false;
    // Rescheduled before the handler runs, so a nested pump does not fire it again; a timer fires
    // at most once per pump, as missed ticks of a slow handler coalesce.
    due->due = backend.clockNow() + due->interval;
    // Copied before the call: the handler may set or kill timers, which changes the vector and
    // leaves due pointing nowhere.
    int id = due->id;
    events.timer(id);
    return true;
}

void windowCore::queueInput(inputEvent event) {
    queue.push_back(std::move(event));
}

void windowCore::pump(const std::function<bool()>& stop) {
    backend.collectInput();
    uint64_t moment = backend.clockNow();
    bool painted = false;
    // One thing a round, input before timers and timers before the paint, so that stop and living
    // are looked at again after each handler.
    while (living) {
        if (stop && stop())
            break;
        if (!queue.empty()) {
            // Taken off the queue before it is routed, since its handler may run a nested pump
            // that would otherwise see the same event again.
            inputEvent event = std::move(queue.front());
            queue.pop_front();
            route(event);
            continue;
        }
        if (fireDueTimer(moment))
            continue;
        // One paint per pump: a paint handler that asks for another gets it on the next pump.
        if (!painted && paintPending.exchange(false)) {
            painted = true;
            paintNow();
            continue;
        }
        break;
    }
    // However many changes asked for it, the picture is shown once; a paint in this pump has
    // already shown what was asked before it.
    if (presentPending && living)
        present();
}

void windowCore::modalLoop(const std::function<bool()>& done) {
    // Without nested loops this returns after one pump even if done is still false, so callers
    // must check for themselves whether there was an answer.
    if (!nestedLoops) {
        pump(done);
        return;
    }
    while (living && !quit && !done()) {
        pump(done);
        // Checked again after the pump: waiting for input after the answer has come would hold the
        // caller until something else happened.
        if (!living || quit || done())
            break;
        backend.waitForInput(timeUntilNextTimer());
    }
}

int windowCore::run() {
    while (living && !quit) {
        pump(nullptr);
        if (!living || quit)
            break;
        if (!nestedLoops) {
            // Headless: nothing more can happen until the test acts again.
            if (queue.empty())
                break;
            continue;
        }
        backend.waitForInput(timeUntilNextTimer());
    }
    int code = quit ? quitCode : 0;
    quit = false; // taken, as the loop takes its quit message
    return code;
}

void windowCore::postQuit(int code) {
    quit = true;
    quitCode = code;
    // The loop may be asleep in waitForInput and would not see the flag before the next event or
    // timer.
    backend.wake();
}

void windowCore::close() {
    if (!living || destroying)
        return;
    // The application may refuse, and the window then stays as it was.
    if (!events.closeRequested())
        return;
    destroy();
}

void windowCore::destroy() {
    if (destroying)
        return;
    // Set first, so that a close or destroy called from the handlers below returns at once. living
    // stays true until events.destroyed is through, because a message box asked for in a dead
    // window returns its fallback without being shown.
    destroying = true;
    menus.clear();
    press = pressTarget::none;
    // The application says goodbye while the window still shows its boxes: it may ask to save.
    events.destroyed();
    living = false;
    timers.clear();
    queue.clear();
    // A code that the application posted while being destroyed is kept.
    if (!quit)
        postQuit(0);
}

void windowCore::prepareContext(deviceContext& dc) const {
    // The same starting state for the application's paint, a dialog's paint and direct drawing, so
    // that nothing selected in one carries over into the next.
    dc.selectBrush(lightGreyBrush());
    dc.selectPen(blackPen());
    dc.setBackgroundMode(backgroundMode::transparent);
    dc.setBackgroundColour(white);
    dc.setTextColour(black);
    dc.selectFont(defaultFont);
}

void windowCore::paintNow() {
    if (clientHeight() > 0) {
        ++paints;
        {
            deviceContext dc(clientBitmap);
            prepareContext(dc);
            events.paint(dc, clientWidth(), clientHeight());
        }
        // A copy, since a paint handler may open or end a dialog and change the list under the
        // loop. The oldest comes first, so the newest is painted on top.
        std::vector<dialogLevel> shown = dialogs;
        for (auto& level : shown) {
            if (level.dialog->finished)
                continue;
            deviceContext dc(clientBitmap);
            prepareContext(dc);
            level.dialog->paint(dc, clientWidth(), clientHeight());
        }
    }
    present();
}

void windowCore::present() {
    // Cleared before composing, so that a request made from here on leads to another showing.
    presentPending = false;
    compose();
    backend.show(screenBitmap);
}

deviceContext& windowCore::beginDirectDrawing() {
    // Draws into the client picture, outside any paint; the result is put on the screen by
    // endDirectDrawing.
    directContext = std::make_unique<deviceContext>(clientBitmap);
    prepareContext(*directContext);
    return *directContext;
}

void windowCore::endDirectDrawing() {
    directContext.reset();
    if (living)
        present();
}

void windowCore::setRotated(bool rotatedNow) {
    if (rotatedNow == turned)
        return;
    turned = rotatedNow;
    menus.clear();
    press = pressTarget::none;
    // The context draws on clientBitmap, which layout is about to replace, so it has to go first.
    // A reference got from beginDirectDrawing is no longer valid after this.
    directContext.reset();
    layout();
    backend.screenSizeChanged(screenWidth(), screenHeight());
    requestPresent();
    invalidate();
}

void windowCore::setSoftKeyBar(const softKeyBar& newBar) {
    bar = newBar;
    // Lets openRightMenu and openSubmenu notice that their menuOpening handler has replaced the
    // bar under them.
    ++barGeneration;
    // Open menus point into the items of the bar just replaced and must not be looked at again. A
    // press on a key or menu is dropped too, so that its release does not act on the new bar.
    menus.clear();
    if (press == pressTarget::leftKey || press == pressTarget::rightKey || press == pressTarget::menu)
        press = pressTarget::none;
    requestPresent();
}

// ---- focus

void windowCore::takeFocusFromWindow() {
    // The application is told once, however many boxes and dialogs open one on another.
    if (!mainHasFocus)
        return;
    mainHasFocus = false;
    if (living)
        events.focusLost();
}

void windowCore::giveFocusBack() {
    // The focus returns only when the last of edit box focus, message boxes and dialogs has gone.
    // Callers must therefore take their own entry off its list first.
    if (focused == nullptr && boxes.empty() && dialogs.empty())
        mainHasFocus = true;
}

void windowCore::modalStarts() {
    // A press begun before the box or dialog opened is forgotten, so its release, which arrives
    // later, does not act on either side. Open menus close, as they would lie behind.
    press = pressTarget::none;
    keyPressed = false;
    pressedEditBox = nullptr;
    menus.clear();
    takeFocusFromWindow();
}

// ---- input routing

modalDialog* windowCore::activeDialog() const {
    // The newest unfinished one. A finished dialog can still be on the list while a loop opened
    // from within it runs, and must get no more input.
    for (auto level = dialogs.rbegin(); level != dialogs.rend(); ++level)
        if (!level->dialog->finished)
            return level->dialog;
    return nullptr;
}

openBox* windowCore::activeBox() const {
    for (auto box = boxes.rbegin(); box != boxes.rend(); ++box)
        if (!(*box)->answered)
            return *box;
    return nullptr;
}

bool windowCore::editBoxVisible(const editBoxImpl* box) const {
    // A dialog covers the edit boxes opened before it.
    for (auto level = dialogs.rbegin(); level != dialogs.rend(); ++level)
        if (!level->dialog->finished)
            return box->serial >= level->firstEditSerial;
    return true;
}

editBoxImpl* windowCore::editBoxAt(int32_t x, int32_t y) const {
    // Newest first, the reverse of the order in which compose draws them, so that of overlapping
    // boxes the one on top gets the tap.
    for (auto box = editBoxes.rbegin(); box != editBoxes.rend(); ++box) {
        rect b = (*box)->bounds();
        // Bounds are in client coordinates, the point in screen ones. A part of a box that reaches
        // under a bar is clipped when drawn and does not take taps either.
        if (editBoxVisible(*box) && b.contains(x, y - barHeight) && clientRect().contains(x, y))
            return *box;
    }
    return nullptr;
}

editBox* windowCore::focusedEditBox() {
    return focused;
}

void windowCore::route(const inputEvent& event) {
    if (!living)
        return;
    using kind = inputEvent::kind;
    // These three kinds act whatever is in front. All other input goes to a single layer: an
    // unanswered message box, else the open menus, else the dialog, else the window.
    switch (event.type) {
    case kind::close:
        close();
        return;
    case kind::command:
        events.command(event.key);
        return;
    case kind::focusLoss:
        menus.clear();
        press = pressTarget::none;
        keyPressed = false;
        pressedEditBox = nullptr;
        for (openBox* box : boxes)
            box->pressedButton = -1;
        requestPresent();
        events.focusLost();
        return;
    default:
        break;
    }
    if (openBox* box = activeBox())
        routeBox(*box, event);
    else if (!menus.empty())
        routeMenu(event);
    else if (modalDialog* dialog = activeDialog())
        routeDialog(*dialog, event);
    else
        routeNormal(event);
}

// Presses on an edit box place its caret; typing and the editing keys go to the focused box.
bool windowCore::editBoxTakes(const inputEvent& event) {
    using kind = inputEvent::kind;
    switch (event.type) {
    case kind::stylusDown:
        if (editBoxImpl* box = editBoxAt(event.x, event.y)) {
            press = pressTarget::editBox;
            pressedEditBox = box;
            box->focus();
            // Focusing may run the application's focusLost handler, which may destroy the box or
            // open a message box; both clear pressedEditBox, so it is used here instead of box.
            if (pressedEditBox)
                pressedEditBox->tapAt(event.x, false);
            return true;
        }
        return false;
    case kind::stylusMove:
        if (press != pressTarget::editBox)
            return false;
        if (pressedEditBox)
            pressedEditBox->tapAt(event.x, true);
        return true;
    case kind::stylusUp:
        if (press != pressTarget::editBox)
            return false;
        press = pressTarget::none;
        pressedEditBox = nullptr;
        return true;
    case kind::key:
        // False for a key the box has no use for, so that it goes on to the dialog or the window.
        return focused && editBoxVisible(focused) && focused->key(event.key);
    case kind::text:
        if (!focused || !editBoxVisible(focused))
            return false;
        focused->type(event.text);
        return true;
    default:
        return false;
    }
}

void windowCore::routeNormal(const inputEvent& event) {
    if (editBoxTakes(event))
        return;
    using kind = inputEvent::kind;
    switch (event.type) {
    case kind::stylusDown: {
        press = pressTarget::none;
        if (clientRect().contains(event.x, event.y)) {
            press = pressTarget::client;
            point p = toClient(event.x, event.y);
            events.stylusDown(p.x, p.y);
        } else if (leftKeyRect().contains(event.x, event.y) || rightKeyRect().contains(event.x, event.y)) {
            // press remembers which key the stylus went down on and keyPressed whether it is still
            // over it; the key is drawn down only while both hold.
            press = leftKeyRect().contains(event.x, event.y) ? pressTarget::leftKey : pressTarget::rightKey;
            keyPressed = true;
            requestPresent();
        }
        break;
    }
    case kind::stylusMove:
        if (press == pressTarget::client) {
            point p = toClient(event.x, event.y);
            events.stylusMove(p.x, p.y);
        } else if (press == pressTarget::leftKey || press == pressTarget::rightKey) {
            rect key = press == pressTarget::leftKey ? leftKeyRect() : rightKeyRect();
            bool on = key.contains(event.x, event.y);
            if (on != keyPressed) {
                keyPressed = on;
                requestPresent();
            }
        }
        break;
    case kind::stylusUp: {
        // Taken and cleared before a handler runs, because a command or the right menu may run a
        // loop of its own whose presses must not mix with this one.
        pressTarget was = press;
        press = pressTarget::none;
        bool wasOnKey = keyPressed;
        keyPressed = false;
        // Sent even when the stylus comes up outside the client area, at the nearest point inside,
        // so each press the application saw gets its release.
        if (was == pressTarget::client) {
            point p = toClient(event.x, event.y);
            events.stylusUp(p.x, p.y);
        } else if (was == pressTarget::leftKey) {
            requestPresent();
            // Sliding off the key and letting go cancels it; a left key without a command does
            // nothing.
            if (wasOnKey && leftKeyRect().contains(event.x, event.y) && bar.leftCommand != 0)
                events.command(bar.leftCommand);
        } else if (was == pressTarget::rightKey) {
            requestPresent();
            if (wasOnKey && rightKeyRect().contains(event.x, event.y))
                openRightMenu();
        }
        break;
    }
    case kind::key:
        events.keyDown(event.key);
        break;
    default:
        break; // text with no edit box to take it
    }
}

void windowCore::routeDialog(modalDialog& dialog, const inputEvent& event) {
    if (!editBoxTakes(event)) {
        using kind = inputEvent::kind;
        switch (event.type) {
        case kind::stylusDown:
            press = pressTarget::none;
            if (clientRect().contains(event.x, event.y)) {
                press = pressTarget::dialog;
                point p = toClient(event.x, event.y);
                dialog.stylusDown(p.x, p.y);
            }
            break;
        case kind::stylusUp:
            // Only a press that began in this dialog is released to it. The stylus that opened the
            // dialog comes up with press already cleared by modalStarts.
            if (press == pressTarget::dialog) {
                point p = toClient(event.x, event.y);
                dialog.stylusUp(p.x, p.y);
            }
            press = pressTarget::none;
            break;
        case kind::key:
            dialog.keyDown(event.key);
            break;
        case kind::text:
            dialog.textInput(event.text);
            break;
        default:
            break;
        }
    }
    // The dialog has no way to ask for a paint of its own.
    invalidate();
}

// ---- the soft-key menu

int windowCore::openMenuCount() const {
    return int(menus.size());
}

void windowCore::placeMenu(openMenu& m, const rect* parentBox, const rect* parentItem) {
    int32_t border = px(1), itemHeight = px(22), separatorHeight = px(8);
    int32_t widest = 0;
    for (auto& item : *m.items)
        widest = std::max(widest, menuFont->lineWidth(item.text));
    // Two borders, a column of 18 for the radio mark, the text, a gap of 8 and a column of 16 for
    // the arrow: at scale 1 a widest text of 60 gives 104. compose places the parts by the same
    // widths.
    int32_t w = 2 * border + px(18) + widest + px(8) + px(16);
    int32_t h = 2 * border;
    for (auto& item : *m.items)
        h += item.isSeparator() ? separatorHeight : itemHeight;
    int32_t sw = screenWidth(), sh = screenHeight();
    int32_t x, y;
    if (!parentBox) {
        // The bottom-right corner at the soft-key bar's top-right.
        x = sw - w;
        y = softKeyRect().top - h;
    } else {
        // Either side overlaps the parent by one border, so the two frames share a line.
        int32_t right = parentBox->right - border, left = parentBox->left - w + border;
        // Goes on in the parent's direction while there is room, turns when only the other side
        // has some, and keeps to it when neither has. On a 240-pixel screen with border 1 and
        // width 100, a parent at 140 to 240 puts the submenu at 41; one opened from that finds no
        // room at -58 and turns right to 140.
        bool goLeft = m.leftwards ? left >= 0 || right + w > sw : right + w > sw && left >= 0;
        m.leftwards = goLeft;
        x = goLeft ? left : right;
        // Raised by the border, so that the first item stands level with the item it was opened
        // from.
        y = parentItem->top - border;
    }
    // On the screen, and above the soft-key bar when there is room.
    int32_t floor = h <= softKeyRect().top ? softKeyRect().top : sh;
    // The outer max comes last, so a menu larger than the screen keeps its left edge, and likewise
    // its top, in view.
    x = std::max(0, std::min(x, sw - w));
    y = std::max(0, std::min(y, floor - h));
    m.box = rect::at(x, y, w, h);
    m.itemRects.clear();
    int32_t top = y + border;
    for (auto& item : *m.items) {
        int32_t ih = item.isSeparator() ? separatorHeight : itemHeight;
        m.itemRects.push_back({x + border, top, x + w - border, top + ih});
        top += ih;
    }
}

void windowCore::openRightMenu() {
    if (bar.rightMenu.items.empty())
        return;
    // The handler may replace the bar, destroy the window or empty the menu; in each case there is
    // nothing left to open.
    uint64_t generation = barGeneration;
    events.menuOpening(bar.rightMenu);
    if (generation != barGeneration || !living || bar.rightMenu.items.empty())
        return;
    menus.clear();
    auto m = std::make_unique<openMenu>();
    m->items = &bar.rightMenu.items;
    placeMenu(*m, nullptr, nullptr);
    menus.push_back(std::move(m));
    requestPresent();
    // With nested loops this returns only once the menu has closed. Without them it returns with
    // the menu open, and later events drive it.
    if (nestedLoops)
        modalLoop([this] { return menus.empty(); });
}

void windowCore::openSubmenu(size_t level, size_t item) {
    if (level >= menus.size())
        return;
    if (menus.size() > level + 1 && menus[level + 1]->openedFrom == int(item))
        return; // already open
    // Closes whatever was open below this level before another submenu takes its place.
    menus.resize(level + 1);
    // The handler works on a copy, so the vectors that open menus point to stay as they are while
    // it runs.
    menu sub{(*menus[level]->items)[item].submenu};
    uint64_t generation = barGeneration;
    events.menuOpening(sub);
    // Must come before the items are touched again: a replaced bar has taken them along, and
    // menus[level] may be gone.
    if (generation != barGeneration || menus.size() != level + 1)
        return; // the menus closed meanwhile
    menuItem& owner = (*menus[level]->items)[item];
    owner.submenu = std::move(sub.items); // keeps the marks set on the way
    if (owner.submenu.empty())
        return;
    auto m = std::make_unique<openMenu>();
    m->items = &owner.submenu;
    m->openedFrom = int(item);
    m->leftwards = menus[level]->leftwards;
    placeMenu(*m, &menus[level]->box, &menus[level]->itemRects[item]);
    menus.push_back(std::move(m));
    requestPresent();
}

void windowCore::closeMenus() {
    if (menus.empty())
        return;
    menus.clear();
    requestPresent();
}

void windowCore::chooseMenuItem(size_t level, size_t item) {
    const menuItem& chosen = (*menus[level]->items)[item];
    if (chosen.isSeparator())
        return;
    // An item with a submenu sends nothing, even if it carries a command.
    if (!chosen.submenu.empty()) {
        openSubmenu(level, item);
        return;
    }
    int command = chosen.command;
    closeMenus();
    // Posted for after the menu's loop, ahead of input still waiting, as posted messages go first.
    if (command != 0)
        queue.push_front({inputEvent::kind::command, 0, 0, command, {}});
}

namespace {
// The next item that is no separator after the highlight in the direction, wrapping round.
int nextSelectable(const std::vector<menuItem>& items, int from, int step) {
    // A negative from means that nothing is lit yet: down starts at the first item, up at the
    // last. With four items and a separator at 2, down from 1 gives 3, and up from 0 wraps to 3.
    // At most n steps, so a menu that is empty or all separators gives -1.
    int n = int(items.size()), i = from;
    for (int k = 0; k < n; ++k) {
        i = i < 0 ? (step > 0 ? 0 : n - 1) : (i + step + n) % n;
        if (!items[size_t(i)].isSeparator())
            return i;
    }
    return -1;
}
} // namespace

void windowCore::menuKey(int key) {
    // Keys act on the deepest menu. route comes here only with a menu open, so there is one.
    size_t level = menus.size() - 1;
    openMenu& m = *menus[level];
    switch (key) {
    case keyDown:
    case keyUp:
        m.highlight = nextSelectable(*m.items, m.highlight, key == keyDown ? 1 : -1);
        break;
    case keyRight:
    case keyReturn:
        if (m.highlight >= 0) {
            bool sub = !(*m.items)[size_t(m.highlight)].submenu.empty();
            if (sub) {
                openSubmenu(level, size_t(m.highlight));
                // The submenu may have stayed shut; only if it is really there does its first item
                // light up, ready for the next key.
                if (menus.size() == level + 2)
                    menus.back()->highlight = nextSelectable(*menus.back()->items, -1, 1);
            } else if (key == keyReturn) {
                // Closes the menus when the item sends a command, so m must not be used after
                // this.
                chooseMenuItem(level, size_t(m.highlight));
            }
        }
        break;
    case keyLeft:
        // Left goes back one level but leaves the first menu open; Escape also goes back one level
        // and closes the first as well.
        if (menus.size() > 1)
            menus.pop_back();
        break;
    case keyEscape:
        menus.pop_back();
        break;
    default:
        break;
    }
    requestPresent();
}

void windowCore::routeMenu(const inputEvent& event) {
    using kind = inputEvent::kind;
    // The deepest menu under the point and the item there (-1 on its border).
    auto hit = [this](int32_t x, int32_t y, size_t& level, int& item) {
        // Counts down from the deepest menu, which lies on top where boxes overlap.
        for (size_t l = menus.size(); l-- > 0;) {
            if (!menus[l]->box.contains(x, y))
                continue;
            level = l;
            item = -1;
            for (size_t i = 0; i < menus[l]->itemRects.size(); ++i)
                if (menus[l]->itemRects[i].contains(x, y))
                    item = int(i);
            return true;
        }
        return false;
    };
    size_t level = 0;
    int item = -1;
    switch (event.type) {
    case kind::stylusDown:
        press = pressTarget::none;
        if (!hit(event.x, event.y, level, item)) {
            closeMenus(); // a tap outside closes the menus and goes no further
            break;
        }
        press = pressTarget::menu;
        // A press on another item of a shallower menu closes the submenus hanging from it; a press
        // on the item they came from leaves them open.
        if (menus.size() > level + 1 && menus[level + 1]->openedFrom != item)
            menus.resize(level + 1);
        // A submenu opens as soon as the stylus goes down, while a command waits for the release,
        // so sliding away can still change the choice.
        if (item >= 0 && !(*menus[level]->items)[size_t(item)].isSeparator()) {
            menus[level]->highlight = item;
            if (!(*menus[level]->items)[size_t(item)].submenu.empty())
                openSubmenu(level, size_t(item));
        }
        requestPresent();
        break;
    case kind::stylusMove:
        // Sliding moves the highlight but opens no submenu. Leaving the menus or crossing a
        // separator keeps the last item lit.
        if (press == pressTarget::menu && hit(event.x, event.y, level, item) && item >= 0 &&
            !(*menus[level]->items)[size_t(item)].isSeparator() && menus[level]->highlight != item) {
            menus[level]->highlight = item;
            requestPresent();
        }
        break;
    case kind::stylusUp:
        if (press == pressTarget::menu && hit(event.x, event.y, level, item) && item >= 0) {
            // What counts is the item under the release, not the one pressed. Letting go on an
            // item with a submenu leaves it open for the next tap.
            const menuItem& under = (*menus[level]->items)[size_t(item)];
            if (under.submenu.empty() && !under.isSeparator())
                chooseMenuItem(level, size_t(item));
        }
        press = pressTarget::none;
        break;
    case kind::key:
        menuKey(event.key);
        break;
    default:
        break;
    }
}

void windowCore::chooseMenuCommand(int command) {
    // Handles what is still waiting first, so that the menu opens on the state the user would see.
    pumpMessages();
    if (!living)
        return;
    // A menu already open is used from its first level. If the bar has no menu, or the handler
    // takes it away, none opens and the loop below is skipped.
    if (menus.empty())
        openRightMenu();
    else
        menus.resize(1);
    while (!menus.empty()) {
        size_t level = menus.size() - 1;
        auto& items = *menus[level]->items;
        // The size stands for not found, being one past the last index; the min then keeps the
        // first match.
        size_t direct = items.size(), via = items.size();
        for (size_t i = 0; i < items.size(); ++i) {
            if (items[i].submenu.empty() && !items[i].isSeparator() && items[i].command == command)
                direct = std::min(direct, i);
            if (sends(items[i].submenu, command))
                via = std::min(via, i);
        }
        // An item of this level that sends the command is preferred to one further down. Otherwise
        // each round opens one level more on the way.
        if (direct < items.size()) {
            menus[level]->highlight = int(direct);
            chooseMenuItem(level, direct);
            break;
        }
        if (via == items.size()) {
            std::fprintf(stderr, "chooseMenuCommand: no item of the soft-key menu sends %d\n", command);
            closeMenus();
            break;
        }
        menus[level]->highlight = int(via);
        openSubmenu(level, via);
        // The menuOpening handler may have emptied the submenu or replaced the bar; without this
        // check the loop would try the same item again and again.
        if (menus.size() != level + 2) {
            std::fprintf(stderr, "chooseMenuCommand: the submenu on the way to %d did not open\n", command);
            closeMenus();
            break;
        }
    }
    // Choosing only queued the command, so it reaches the application here.
    pumpMessages();
}

// ---- message boxes

void windowCore::layoutBox(openBox& box) {
    int32_t margin = px(10), pad = px(8), captionHeight = px(24), iconSize = px(32);
    int32_t buttonHeight = px(24), buttonWidth = px(64), gap = px(12);
    int32_t sw = screenWidth(), sh = screenHeight();
    // The margins give way on a narrow screen, so that the icon and its padding still fit.
    int32_t w = std::max(sw - 2 * margin, 4 * pad + iconSize);
    // Padding left of the icon, between icon and text, and right of the text. On a 240 by 320
    // screen the box is 220 wide and the text gets 220 - 24 - 32 = 164.
    int32_t textWidth = w - 3 * pad - iconSize;
    box.lines = wrapText(box.text, *boxFont, textWidth);
    box.lineHeight = std::max(1, boxFont->cellHeight());
    int32_t textHeight = int32_t(box.lines.size()) * box.lineHeight;
    int32_t content = std::max(iconSize, textHeight);
    // The last 2 are the frame's lines at top and bottom. The text must be wrapped before this, as
    // its line count sets the height.
    int32_t h = captionHeight + pad + content + pad + buttonHeight + pad + 2;
    int32_t x = (sw - w) / 2, y = std::max(0, (sh - h) / 2);
    box.frame = rect::at(x, y, w, h);
    box.captionBar = rect::at(x + 1, y + 1, w - 2, captionHeight);
    box.iconRect = rect::at(x + pad, box.captionBar.bottom + pad, iconSize, iconSize);
    box.textRect = rect::at(box.iconRect.right + pad, box.captionBar.bottom + pad, textWidth, content);
    box.buttonRects.clear();
    box.buttonAnswers.clear();
    if (box.buttons == boxButtons::ok)
        box.buttonAnswers = {boxAnswer::ok};
    else
        box.buttonAnswers = {boxAnswer::yes, boxAnswer::no};
    int32_t count = int32_t(box.buttonAnswers.size());
    int32_t rowWidth = count * buttonWidth + (count - 1) * gap;
    // Centres the row: two buttons of 64 with a gap of 12 take 140, so in a box 220 wide the first
    // starts 40 in.
    int32_t bx = x + (w - rowWidth) / 2, by = box.frame.bottom - 1 - pad - buttonHeight;
    for (int32_t i = 0; i < count; ++i)
        box.buttonRects.push_back(rect::at(bx + i * (buttonWidth + gap), by, buttonWidth, buttonHeight));
}

void windowCore::routeBox(openBox& box, const inputEvent& event) {
    using kind = inputEvent::kind;
    auto buttonAt = [&box](int32_t x, int32_t y) {
        for (size_t i = 0; i < box.buttonRects.size(); ++i)
            if (box.buttonRects[i].contains(x, y))
                return int(i);
        return -1;
    };
    switch (event.type) {
    case kind::stylusDown:
        press = pressTarget::box;
        box.pressedButton = buttonAt(event.x, event.y);
        requestPresent();
        break;
    case kind::stylusMove:
        break;
    case kind::stylusUp:
        // Down and up must fall on the same button; letting go anywhere else leaves the box
        // waiting.
        if (press == pressTarget::box && box.pressedButton >= 0 &&
            buttonAt(event.x, event.y) == box.pressedButton) {
            box.answer = box.buttonAnswers[size_t(box.pressedButton)];
            box.answered = true;
        }
        box.pressedButton = -1;
        press = pressTarget::none;
        requestPresent();
        break;
    case kind::key:
        // With Yes and No, Return means Yes and Escape No; with a single OK both give OK.
        if (event.key == keyReturn) {
            box.answer = box.buttonAnswers.front();
            box.answered = true;
        } else if (event.key == keyEscape) {
            box.answer = box.buttonAnswers.back();
            box.answered = true;
        }
        break;
    default:
        break;
    }
}

boxAnswer windowCore::modalMessageBox(const std::string& text, const std::string& caption, boxIcon icon,
                                      boxButtons buttons, bool foreground) {
    if (foreground)
        backend.raise();
    // The answer when none was given, because the window is gone or the loop returned without one:
    // No rather than Yes, so that nothing is agreed to by default.
    boxAnswer fallback = buttons == boxButtons::ok ? boxAnswer::ok : boxAnswer::no;
    if (!living)
        return fallback;
    openBox box;
    box.text = text;
    box.caption = caption.empty() ? config.title : caption;
    box.icon = icon;
    box.buttons = buttons;
    layoutBox(box);
    modalStarts();
    // The list holds a pointer to this local, so it must be taken off again before the function
    // returns.
    boxes.push_back(&box);
    requestPresent();
    modalLoop([&box] { return box.answered; });
    std::erase(boxes, &box);
    if (press == pressTarget::box)
        press = pressTarget::none;
    // After the box has left the list, since the focus goes back only when no box is on it.
    giveFocusBack();
    if (living)
        present(); // the caller may work a long time before the next pump
    return box.answered ? box.answer : fallback;
}

// ---- dialogs and edit boxes

int windowCore::modalDialogLoop(modalDialog& dialog) {
    if (!living) {
        dialog.finished = true;
        return dialog.result = 0;
    }
    // Notes the serial the next edit box will get. Boxes made from now on show over the dialog;
    // older ones stay hidden and take no input while it is in front.
    dialogs.push_back({&dialog, nextEditSerial});
    modalStarts();
    invalidate();
    modalLoop([&dialog] { return dialog.finished; });
    if (!dialog.finished) {
        dialog.finished = true; // the window went away under it
        dialog.result = 0;
    }
    return dialogEnded(dialog);
}

int windowCore::scriptedDialog(modalDialog& dialog, const std::function<void(modalDialog&)>& script,
                               bool& endedByScript) {
    dialogs.push_back({&dialog, nextEditSerial});
    modalStarts();
    invalidate();
    auto done = [&dialog] { return dialog.finished; };
    // Paints the dialog and handles waiting input before the script sees it; the second pump then
    // works off what the script has queued.
    pump(done);
    if (script && !dialog.finished)
        script(dialog);
    pump(done);
    // True if the dialog finished in either pump or in the script; false if it was still open and
    // is ended just below with result 0.
    endedByScript = dialog.finished;
    if (!dialog.finished) {
        dialog.finished = true;
        dialog.result = 0;
    }
    return dialogEnded(dialog);
}

int windowCore::dialogEnded(modalDialog& dialog) {
    // Found by address rather than taken from the end, since a dialog opened later may still be on
    // the list.
    std::erase_if(dialogs, [&dialog](const dialogLevel& level) { return level.dialog == &dialog; });
    if (press == pressTarget::dialog)
        press = pressTarget::none;
    giveFocusBack();
    invalidate();
    return dialog.result;
}

std::unique_ptr<editBox> windowCore::createEditBox(const rect& bounds, std::shared_ptr<font> f,
                                                   const std::string& text) {
    auto box =
        std::make_unique<editBoxImpl>(*this, bounds, f ? std::move(f) : defaultFont, text, nextEditSerial++);
    // The list only points at the box; its destructor takes it off again through editBoxGone.
    editBoxes.push_back(box.get());
    requestPresent();
    return box;
}

void windowCore::editBoxGone(editBoxImpl* box) {
    std::erase(editBoxes, box);
    // Ends a drag in the box, so that the next move does not reach a box that is gone.
    if (pressedEditBox == box) {
        pressedEditBox = nullptr;
        if (press == pressTarget::editBox)
            press = pressTarget::none;
    }
    // No other edit box takes over the focus; it goes to the window if nothing modal is open.
    if (focused == box) {
        focused = nullptr;
        giveFocusBack();
    }
    // What the box covered is the application's to draw again.
    invalidate();
}

void windowCore::editBoxFocused(editBoxImpl* box) {
    if (focused == box)
        return;
    focused = box;
    requestPresent();
    // Last, because it runs the application's handler, which may move the focus or destroy the
    // box.
    takeFocusFromWindow();
}

// ---- the picture

void windowCore::compose() {
    // The screen is built afresh from the client picture each time. Edit boxes, menus and message
    // boxes are never written into clientBitmap, so closing one takes no more than composing again
    // without it.
    int32_t sw = screenWidth();
    for (int32_t y = 0; y < clientHeight(); ++y)
        std::copy_n(clientBitmap.row(y), sw, screenBitmap.row(y + barHeight));
    deviceContext dc(screenBitmap);
    dc.setBackgroundMode(backgroundMode::transparent);
    dc.selectPen(blackPen());

    // The title strip.
    rect title = rect::at(0, 0, sw, barHeight);
    gradient(dc, title, titleTop, titleBottom);
    dc.selectFont(barFont);
    dc.setTextColour(white);
    dc.drawText(config.title, {px(6), 0, sw - px(6), barHeight}, textLeft | textVCentre | textSingleLine);

    // The soft-key bar; a dialog in front leaves it empty.
    rect keys = softKeyRect();
    gradient(dc, keys, barTop, barBottom);
    fill(dc, {keys.left, keys.top, keys.right, keys.top + 1}, barEdge);
    // Only the captions depend on the dialog. One that has finished but is still on the list does
    // not count, so they come back at once.
    if (!activeDialog()) {
        bool leftDown = (press == pressTarget::leftKey && keyPressed);
        // The right key stays lit as long as its menu is open, even after the stylus has come up.
        bool rightDown = (press == pressTarget::rightKey && keyPressed) || !menus.empty();
        rect left = leftKeyRect(), right = rightKeyRect();
        // Starts below the edge line, so that a lit key does not cover it.
        left.top = right.top = keys.top + 1;
        if (leftDown && !bar.leftText.empty())
            fill(dc, left, highlight);
        if (rightDown && !bar.rightText.empty())
            fill(dc, right, highlight);
        if (!bar.leftText.empty() && !bar.rightText.empty())
            fill(dc, {right.left, keys.top + px(5), right.left + 1, keys.bottom - px(5)}, barDivider);
        // The font and the white are still those selected for the title; selecting others above
        // would change the captions too.
        dc.drawText(bar.leftText, left, textCentre | textVCentre | textSingleLine);
        dc.drawText(bar.rightText, right, textCentre | textVCentre | textSingleLine);
    }

    // Edit boxes, inside the client area.
    {
        // Restores the clip afterwards, as the menus and message boxes that follow may lie over
        // the bars.
        deviceContextSaver saved(dc);
        dc.setClip(clientRect());
        for (editBoxImpl* box : editBoxes)
            if (editBoxVisible(box))
                box->draw(dc, barHeight, focused == box);
    }

    // The soft-key menus.
    dc.selectFont(menuFont);
    int32_t shadowSize = px(2);
    for (size_t level = 0; level < menus.size(); ++level) {
        openMenu& m = *menus[level];
        // Two strips, below and to the right, each shifted by the shadow's size, so that the box
        // seems to stand off the page.
        fill(dc, {m.box.left + shadowSize, m.box.bottom, m.box.right + shadowSize, m.box.bottom + shadowSize},
             shadow);
        fill(dc, {m.box.right, m.box.top + shadowSize, m.box.right + shadowSize, m.box.bottom}, shadow);
        fill(dc, m.box, white);
        frame(dc, m.box, px(1), black);
        for (size_t i = 0; i < m.items->size(); ++i) {
            const menuItem& item = (*m.items)[i];
            rect r = m.itemRects[i];
            if (item.isSeparator()) {
                int32_t mid = (r.top + r.bottom) / 2;
                fill(dc, {r.left + px(4), mid, r.right - px(4), mid + px(1)}, separatorGrey);
                continue;
            }
            // An item whose submenu is open stays lit, so the way to the deepest menu can be
            // followed.
            bool lit =
                m.highlight == int(i) || (level + 1 < menus.size() && menus[level + 1]->openedFrom == int(i));
            colour ink = lit ? white : black;
            if (lit)
                fill(dc, r, highlight);
            int32_t mid = (r.top + r.bottom) / 2;
            // The middle of the 18-wide column placeMenu keeps free. The added 0.5 puts the centre
            // on the middle of a pixel, which keeps the circle even.
            if (item.radioMark)
                fillCircle(dc, r.left + px(9) + 0.5, mid + 0.5, 3.5 * scale, ink);
            dc.setTextColour(ink);
            dc.drawText(item.text, {r.left + px(18), r.top, r.right - px(16), r.bottom},
                        textLeft | textVCentre | textSingleLine);
            // At scale 1, px(8) | 1 is 9, the number of rows rightArrow draws for it, with one in
            // the middle.
            if (!item.submenu.empty())
                rightArrow(dc, r.right - px(6), mid, px(8) | 1, ink);
        }
    }

    // Message boxes, the newest in front.
    for (openBox* box : boxes) {
        // An answered box still on the list is drawn as well, until modalMessageBox takes it off.
        rect f = box->frame;
        fill(dc, {f.left + shadowSize, f.bottom, f.right + shadowSize, f.bottom + shadowSize}, shadow);
        fill(dc, {f.right, f.top + shadowSize, f.right + shadowSize, f.bottom}, shadow);
        fill(dc, f, white);
        frame(dc, f, 1, black);
        gradient(dc, box->captionBar, titleTop, titleBottom);
        dc.selectFont(boxCaptionFont);
        dc.setTextColour(white);
        rect caption = box->captionBar;
        caption.left += px(6);
        caption.right -= px(6);
        dc.drawText(box->caption, caption, textLeft | textVCentre | textSingleLine);
        drawIcon(dc, box->iconRect, box->icon);
        dc.selectFont(boxFont);
        dc.setTextColour(black);
        // A text lower than the icon is centred beside it: one line of 16 next to an icon of 32
        // starts 8 down. A taller text fills its area and starts at the top.
        int32_t firstLine =
            box->textRect.top +
            std::max(0, (box->textRect.height() - int32_t(box->lines.size()) * box->lineHeight) / 2);
        for (size_t i = 0; i < box->lines.size(); ++i) {
            rect line = rect::at(box->textRect.left, firstLine + int32_t(i) * box->lineHeight,
                                 box->textRect.width(), box->lineHeight);
            dc.drawText(box->lines[i], line, textLeft | textTop | textSingleLine);
        }
        for (size_t i = 0; i < box->buttonRects.size(); ++i) {
            rect b = box->buttonRects[i];
            // Moves are ignored while the stylus is down, so the button stays lit when it slides
            // off and goes back only on release.
            bool down = box->pressedButton == int(i);
            fill(dc, b, down ? highlight : buttonFace);
            frame(dc, b, 1, black);
            dc.setTextColour(down ? white : black);
            const char* label = box->buttonAnswers[i] == boxAnswer::ok    ? "OK"
                                : box->buttonAnswers[i] == boxAnswer::yes ? "Да"
                                                                          : "Нет";
            dc.drawText(label, b, textCentre | textVCentre | textSingleLine);
        }
    }
}
