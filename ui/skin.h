#pragma once
// The look of the small recurring elements: the bar behind a list line, the square arrow buttons,
// a line's menu icon, the scroll bar and the raised frame behind buttons and pop-ups.
// skinStandart draws them in plain light grey; skinPictute stretches pieces of a tile picture.

#include "platform/deviceContext.h"
#include "ui/uiContext.h"

#include <cstdint>
#include <memory>

enum class arrow { up, down };
// A line bar in one piece, or split into a label part and a value part.
enum class lineBar { whole, split };

class skin {
public:
    explicit skin(displayMetrics metrics) : metrics(metrics) {}
    virtual ~skin() = default;
    // The background of a list line at the origin of its buffer; split divides it into a label
    // part and a value part at splitPosition(width).
    virtual void drawLineBar(deviceContext& dc, int32_t width, int32_t height, lineBar shape) = 0;
    // A lineHeight-sized square button with a triangle drawn in the context's pen.
    virtual void drawArrowButton(deviceContext& dc, int32_t x, int32_t y, arrow direction) = 0;
    virtual void drawMenuIcon(deviceContext& dc, int32_t x, int32_t y) = 0;
    virtual void drawScrollBar(deviceContext& dc, const rect& track, const rect& thumb) = 0;
    virtual void drawFrame(deviceContext& dc, const rect& r) = 0;

    displayMetrics metrics;
    std::shared_ptr<const bitmap> menuIconBitmap;
    std::shared_ptr<const bitmap> playBitmap;
    std::shared_ptr<const bitmap> tileBitmap;
};

// Transparent in every tile and play picture.
inline constexpr colour skinKeyColour = rgb(198, 195, 198);
// Transparent in the menu icon.
inline constexpr colour menuIconKeyColour = rgb(255, 0, 255);

// Where split lines divide label from value: U - 8U/15 - 5 of a screen's usable width U.
inline int32_t splitPosition(int32_t usableWidth) {
    return usableWidth - (8 * usableWidth / 15) - 5;
}

class skinStandart : public skin {
public:
    explicit skinStandart(displayMetrics metrics);
    void drawLineBar(deviceContext& dc, int32_t width, int32_t height, lineBar shape) override;
    void drawArrowButton(deviceContext& dc, int32_t x, int32_t y, arrow direction) override;
    void drawMenuIcon(deviceContext& dc, int32_t x, int32_t y) override;
    void drawScrollBar(deviceContext& dc, const rect& track, const rect& thumb) override;
    void drawFrame(deviceContext& dc, const rect& r) override;
};

class skinPictute : public skin {
public:
    skinPictute(displayMetrics metrics, int tileResource);
    void drawLineBar(deviceContext& dc, int32_t width, int32_t height, lineBar shape) override;
    void drawArrowButton(deviceContext& dc, int32_t x, int32_t y, arrow direction) override;
    void drawMenuIcon(deviceContext& dc, int32_t x, int32_t y) override;
    void drawScrollBar(deviceContext& dc, const rect& track, const rect& thumb) override;
    void drawFrame(deviceContext& dc, const rect& r) override;
};

// The skin of a skin setting: 1 "White", 2 "Red", 3 "Blue" tiles, anything else "Standart".
std::unique_ptr<skin> createSkin(uint32_t setting, displayMetrics metrics);
