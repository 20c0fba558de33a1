#pragma once
// A line showing an effect's form curve as a small filled plot, with a menu that replaces it by
// a standard shape.

#include "effects/formCurve.h"
#include "ui/screenWithLinesAndScrolling.h"

#include <array>
#include <cstdint>

class formLine : public scrLine, public menuOwner {
public:
    formLine(screenWithLinesAndScrolling* owner, soundEffect* effect, std::string label, formCurve* curve);

    void draw(deviceContext& dc, int32_t y) override;
    void tap(int32_t x) override;
    void menuItemChosen(uint32_t index) override;

    // Recomputes the 480-column plot from the curve.
    void updateThumbnail();

    formCurve* curve;
    std::array<uint8_t, 480> thumbnail{};
    soundEffect* effect;
};

inline constexpr const char* formMenuItems = "Синусоида\nМеандр\nПила /\nПила \\\nДругая...";
