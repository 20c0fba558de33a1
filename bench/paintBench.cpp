// Speed of one whole paint of a line list screen on the large screen (480 x 640, a 480 x 536
// client area): every visible line with its bar, split bars on value lines, bold and normal text,
// menu icons, the scroll bar with its buttons and the background below. The Standart skin draws
// with fills and edges, the White skin with stretched tile copies.

#include "engine/messages.h"
#include "platform/deviceContext.h"
#include "ui/screenWithLinesAndScrolling.h"
#include "ui/skin.h"
#include "ui/uiContext.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

namespace {

constexpr int32_t clientWidth = 480, clientHeight = 536;

// A line as the editor draws one: its bar, a label, on value lines a value in the value column,
// on the others a menu icon.
class benchLine : public scrLine {
public:
    benchLine(screenWithLinesAndScrolling* screen, std::string label, std::string value)
        : scrLine(screen, std::move(label)), value(std::move(value)) {}

    void draw(deviceContext& target, int32_t top) override {
        y = static_cast<int16_t>(top);
        const int32_t w = owner->usableWidth(), h = owner->rowHeight;
        const bool split = !value.empty();
        deviceContext& dc = beginBuffer(target, w, h);
        owner->activeSkin->drawLineBar(dc, w, h, split ? lineBar::split : lineBar::whole);
        dc.selectFont(groupMark == ' ' ? owner->normalFont : owner->boldFont);
        const int32_t d = splitPosition(w);
        dc.drawText(text, {10, 0, split ? d : w, h}, textLeft | textVCentre | textSingleLine);
        if (split)
            dc.drawText(value, {d + 10, 0, w, h}, textLeft | textVCentre | textSingleLine);
        else
            owner->activeSkin->drawMenuIcon(dc, w - owner->ui.metrics.lineHeight, 2);
        flushBuffer(0, top);
    }
    void tap(int32_t) override {}

    std::string value;
};

class benchScreen : public screenWithLinesAndScrolling {
public:
    explicit benchScreen(uiContext& ui) : screenWithLinesAndScrolling(ui) {
        boldFont = createFont({"Tahoma", 28, 700, fontEdges::smooth});
        normalFont = createFont({"Tahoma", 28, 400, fontEdges::smooth});
        // More lines than fit (14 whole ones), so the scroll bar shows.
        for (int track = 1; track <= 4; ++track) {
            auto& head = add("Дорожка 00" + std::to_string(track), "");
            head.groupMark = '-';
            add("Генератор", "");
            add("Частота", "440 Гц");
            add("Длительность", "1,000 c");
            add("Громкость", "100 %");
            add("Усилитель", "");
        }
    }
    benchLine& add(std::string label, std::string value) {
        lines.push_back(std::make_unique<benchLine>(this, std::move(label), std::move(value)));
        return static_cast<benchLine&>(*lines.back());
    }
};

// A screen context drawing with the skin the benchmark names.
class benchContext : public uiContext {
public:
    benchContext(messages& out, uint32_t skin)
        : uiContext(displayMetrics::forScreenWidth(480), out), skin(skin) {}
    uint32_t skinSetting() const override { return skin; }

private:
    uint32_t skin;
};

void paintListScreen(benchmark::State& state) {
    stderrMessages out;
    benchContext ui(out, static_cast<uint32_t>(state.range(0)));
    benchScreen screen(ui);
    bitmap picture(clientWidth, clientHeight);
    deviceContext dc(picture);
    dc.selectBrush(lightGreyBrush());
    dc.selectPen(blackPen());
    dc.setBackgroundMode(backgroundMode::transparent);
    screen.paint(dc, clientWidth, clientHeight); // fonts and line buffers warmed up
    if (screen.scrollBarWidth == 0)
        state.SkipWithError("the lines fit: no scroll bar");
    for (auto _ : state) {
        screen.paint(dc, clientWidth, clientHeight);
        benchmark::DoNotOptimize(picture.row(0));
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations());
    state.SetLabel(state.range(0) == 0 ? "Standart" : "White");
}

// 0 is "Standart", 1 "White".
BENCHMARK(paintListScreen)->ArgName("skin")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// Text alone: a client area full of lines of Cyrillic and Latin text drawn and measured, as a
// message box or the help's long lines draw, one glyph after another.
void drawTextLines(benchmark::State& state) {
    auto f = createFont({"Tahoma", 28, 400, fontEdges::smooth});
    bitmap picture(clientWidth, clientHeight);
    deviceContext dc(picture);
    dc.selectFont(f);
    dc.setBackgroundMode(backgroundMode::transparent);
    const std::string text = "Частота 440 Гц, длительность 1,000 c\nGenerator: sine, 100 %\n";
    std::string page;
    for (int i = 0; i < 8; ++i)
        page += text;
    size_t characters = 0;
    for (size_t at = 0; at < page.size(); ++at)
        characters += (static_cast<unsigned char>(page[at]) & 0xC0) != 0x80;
    for (auto _ : state) {
        benchmark::DoNotOptimize(dc.textExtent(page));
        dc.drawText(page, {0, 0, clientWidth, clientHeight}, textLeft | textTop);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(characters));
}

BENCHMARK(drawTextLines)->Unit(benchmark::kMicrosecond);

} // namespace
