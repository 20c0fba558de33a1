// The microphone through SDL itself: SDL's disk driver plays a file of raw samples as the input
// device, at the device's pace, so the real capture path can be checked sample for sample.

#include "captureTestSupport.h"

#include <fstream>

namespace {

class sdlMicrophoneTest : public engineTest {
protected:
    // Raw 16-bit mono samples, as the disk driver reads them for the format the microphone asks for.
    std::string writeInput(const std::vector<int16_t>& samples) {
        const std::string file = path("input.raw");
        std::ofstream out(file, std::ios::binary);
        out.write(reinterpret_cast<const char*>(samples.data()), std::streamsize(samples.size() * 2));
        return file;
    }

    scopedVariable driver{"SDL_AUDIODRIVER", "disk"};
};

TEST_F(sdlMicrophoneTest, buffersHoldTheDeviceSoundFromItsStartAndAStartAfterAStopBeginsAgain) {
    const std::vector<int16_t> input = toneSamples(1000, 44100, 44100);
    scopedVariable inputFile{"SDL_DISKAUDIOFILEIN", writeInput(input)};
    audioCapture capture(captureSource::createMicrophone());
    for (int start = 0; start < 2; ++start) {
        SCOPED_TRACE("start " + std::to_string(start));
        takenBuffers taken;
        result<void> started = capture.startCapture(44100, 16, 2 * 4096, taken.keeper(true));
        ASSERT_TRUE(started) << started.error().message;
        ASSERT_TRUE(eventually([&] { return taken.size() >= 1; }));
        capture.stopCapture();
        EXPECT_FALSE(capture.captureOpen());
        std::lock_guard<std::mutex> lock(taken.guard);
        const std::vector<int16_t>& first = taken.buffers.front();
        ASSERT_EQ(first.size(), 4096u);
        EXPECT_EQ(first, std::vector<int16_t>(input.begin(), input.begin() + 4096));
    }
}

TEST_F(sdlMicrophoneTest, aDeviceThatCannotBeOpenedOrNoSoundSystemSaysWhy) {
    struct failure {
        const char* name;
        const char* driver;
        const char* expected;
    };
    const failure cases[] = {
        // The disk driver lists its device, and opening it fails on the missing file.
        {"device that cannot be opened", "disk", "Устройство записи звука не найдено ("},
        {"no such sound system", "noSuchDriver", "Звуковая система недоступна ("},
    };
    for (const failure& c : cases) {
        SCOPED_TRACE(c.name);
        scopedVariable chosen{"SDL_AUDIODRIVER", c.driver};
        scopedVariable inputFile{"SDL_DISKAUDIOFILEIN", path("missing.raw")};
        audioCapture capture(captureSource::createMicrophone());
        result<void> started =
            capture.startCapture(44100, 16, 2 * 1024, [](const int16_t*, uint32_t) { return true; });
        ASSERT_FALSE(started);
        EXPECT_EQ(started.error().message.rfind(c.expected, 0), 0u) << started.error().message;
        EXPECT_FALSE(capture.captureOpen());
    }
}

} // namespace
