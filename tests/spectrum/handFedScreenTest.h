#pragma once
// The analyser's screen over an analysis the test hands its buffers to, painted into a 240 x 268
// picture: a plot of 240 x 252 above the label strip.

#include "captureTestSupport.h"
#include "platform/deviceContext.h"
#include "spectrum/screenSpectrum.h"
#include "spectrum/spectrumAnalysis.h"
#include "ui/uiContext.h"

#include <cstdint>
#include <memory>
#include <vector>

class handFedScreenTest : public engineTest {
protected:
    handFedScreenTest() : ui(displayMetrics::forScreenWidth(240), messages), analysis(capture, [] {}) {}

    void SetUp() override {
        engineTest::SetUp();
        screen = std::make_unique<screenSpectrum>(ui, analysis, settings.prjPath);
    }
    void TearDown() override {
        screen.reset();
        engineTest::TearDown();
    }
    void feed(const std::vector<int16_t>& samples) {
        analysis.onSpectrumBuffer(samples.data(), uint32_t(samples.size() * 2));
    }
    void paint() {
        deviceContext dc(picture);
        screen->paint(dc, 240, 268);
    }

    uiContext ui;
    handFedCapture capture;
    spectrumAnalysis analysis;
    std::unique_ptr<screenSpectrum> screen;
    bitmap picture{240, 268, rgb(9, 9, 9)}; // a colour the screen never paints
};
