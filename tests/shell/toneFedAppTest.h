#pragma once
// The program with a steady 1000 Hz tone in place of the microphone, for the tests that open the
// analyser's screen.

#include "../editor/editorTestSupport.h"
#include "../spectrum/captureTestSupport.h"
#include "shell/spectrumWiring.h"
#include "spectrum/screenSpectrum.h"

#include <string>

namespace editorTesting {

class toneFedAppTest : public appTest {
protected:
    void SetUp() override {
        appTest::SetUp();
        tone = path("tone.wav");
        ASSERT_TRUE(writeWav(tone, toneSamples(1000, 44100, 44100), 44100));
        ASSERT_TRUE(app.spectrum().useSource(captureSource::createFromWav(tone, 4.0)));
    }
    screenSpectrum* analyser() const { return dynamic_cast<screenSpectrum*>(app.currentScreen()); }

    std::string tone;
};

} // namespace editorTesting
