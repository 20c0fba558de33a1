// The capture service over its sources, and the recording effect that takes one buffer of it.

#include "base/texts.h"
#include "captureTestSupport.h"
#include "effects/effectRecord.h"

#include <algorithm>
#include <atomic>
#include <climits>

namespace {

// Sample n of this signal is n itself (modulo 32768): a buffer tells which stretch it holds.
int16_t counting(uint64_t n, uint32_t) {
    // The remainder stays within 0 to 32767, so the cast to int16_t keeps it: sample 32767 gives
    // 32767 and sample 32768 gives 0 again. The rate plays no part in the value.
    return int16_t(n % 32768);
}

TEST(audioCaptureTest, handsOverFullBuffersAndLosesTheSoundDuringTheCallback) {
    audioCapture capture(captureSource::createSignal(counting, 1.0));
    takenBuffers taken;
    // The size is in bytes: 2 * 441 bytes are 441 samples of 16 bits, 10 ms of sound at 44100 Hz.
    result<void> started =
        capture.startCapture(44100, 16, 2 * 441, [&](const int16_t* samples, uint32_t bytes) {
            {
                // The lock covers just the copy. Held through the sleep below, it would keep the
                // test's thread from the buffers for 200 ms at a time.
                std::lock_guard<std::mutex> lock(taken.guard);
                taken.buffers.emplace_back(samples, samples + bytes / 2);
            }
            // Meanwhile the source goes on: what it delivers now is lost.
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
            return true;
        });
    ASSERT_TRUE(started) << started.error().message;
    ASSERT_TRUE(eventually([&] { return taken.size() >= 2; }));
    capture.stopCapture();
    EXPECT_FALSE(capture.captureOpen());
    std::lock_guard<std::mutex> lock(taken.guard);
    const auto& first = taken.buffers[0];
    const auto& second = taken.buffers[1];
    ASSERT_EQ(first.size(), 441u);
    // Sample n has the value n, so equality with the index also shows that nothing was lost before
    // the first buffer.
    for (size_t i = 0; i < first.size(); ++i)
        ASSERT_EQ(first[i], int16_t(i)) << "sample " << i;
    // Continuous within a buffer, with a gap of at least the sleep's sound before the next one.
    for (size_t i = 1; i < second.size(); ++i)
        ASSERT_EQ(second[i], int16_t(second[0] + int16_t(i)));
    // Without a loss the second buffer would start at sample 441. The 200 ms sleep is worth 8820
    // samples at 44100 Hz; asking for more than half of that, 4410, leaves room for timing.
    EXPECT_GT(second[0], int16_t(441 + 4410));
}

TEST(audioCaptureTest, aNewBufferSizeComesWithTheBufferAfterTheQueuedOne) {
    audioCapture capture(captureSource::createSignal(counting, 20.0));
    takenBuffers taken;
    result<void> started = capture.startCapture(44100, 16, 2000, [&](const int16_t* samples, uint32_t bytes) {
        std::lock_guard<std::mutex> lock(taken.guard);
        // The list is still empty only in the first callback, because the buffer is stored after
        // this check. The 600 bytes asked for here are the 300 samples expected from the second
        // buffer on.
        if (taken.buffers.empty())
            capture.setCaptureBufferSize(600);
        taken.buffers.emplace_back(samples, samples + bytes / 2);
        // Counted after the buffer is stored: the first two calls return true and the third
        // returns false, which ends the capture from inside the callback.
        return taken.buffers.size() < 3;
    });
    ASSERT_TRUE(started) << started.error().message;
    ASSERT_TRUE(eventually([&] { return taken.size() >= 3; }));
    capture.stopCapture();
    std::lock_guard<std::mutex> lock(taken.guard);
    ASSERT_EQ(taken.buffers.size(), 3u); // the third callback said stop: nothing more came
    EXPECT_EQ(taken.buffers[0].size(), 1000u);
    EXPECT_EQ(taken.buffers[1].size(), 300u);
    EXPECT_EQ(taken.buffers[2].size(), 300u);
}

// A memory of room for 1000 samples: a larger buffer is refused, the old one goes on, and the
// consumer is told until it asks for another size.
TEST(audioCaptureTest, aBufferSizeTheMemoryCannotHoldLeavesTheOldBufferGoing) {
    audioCapture capture(captureSource::createSignal(counting, 20.0),
                         [](std::vector<int16_t>& buffer, size_t count) {
                             // The count is in samples, not bytes. Above 1000 the && stops before
                             // the real allocation, so the buffer passed in is left untouched and
                             // the refusal is the false returned.
                             return count <= 1000 && audioCapture::allocateBuffer(buffer, count);
                         });
    takenBuffers taken;
    std::vector<bool> refusedSeen;
    result<void> started = capture.startCapture(44100, 16, 2000, [&](const int16_t* samples, uint32_t bytes) {
        std::lock_guard<std::mutex> lock(taken.guard);
        // Read before this callback asks for a size, so each entry tells the outcome of requests
        // made in earlier callbacks.
        refusedSeen.push_back(capture.bufferSizeRefused());
        if (taken.buffers.empty())
            capture.setCaptureBufferSize(4000);
        // Two buffers stored means this is the third callback. Its 600 bytes are 300 samples,
        // which the limit allows, while the 4000 bytes asked for in the first are 2000 samples and
        // are refused.
        if (taken.buffers.size() == 2)
            capture.setCaptureBufferSize(600);
        taken.buffers.emplace_back(samples, samples + bytes / 2);
        return taken.buffers.size() < 4;
    });
    ASSERT_TRUE(started) << started.error().message;
    ASSERT_TRUE(eventually([&] { return taken.size() >= 4; }));
    capture.stopCapture();
    std::lock_guard<std::mutex> lock(taken.guard);
    ASSERT_EQ(taken.buffers.size(), 4u);
    EXPECT_EQ(taken.buffers[1].size(), 1000u) << "the old buffer went on";
    EXPECT_EQ(taken.buffers[2].size(), 1000u);
    EXPECT_EQ(taken.buffers[3].size(), 300u) << "a size the memory holds is taken again";
    // The first callback sees no refusal and asks for too much, the second and third see the
    // refusal, and the fourth sees it cleared by the size that could be had.
    EXPECT_EQ(refusedSeen, (std::vector<bool>{false, true, true, false}));
}

TEST(audioCaptureTest, refusesWhatItCannotCaptureWithTheReason) {
    struct refusal {
        std::unique_ptr<captureSource> source;
        uint32_t bits;
        uint32_t bytes;
        std::string reason;
    };
    // The cases are a missing device, an unreadable file, a device asked for 8 bits instead of 16,
    // and no source at all. The last must give the same reason as the missing device, not a crash.
    std::vector<refusal> cases;
    cases.push_back({captureSource::createMissing(textOf(textId::noCaptureDevice)), 16, 100,
                     textOf(textId::noCaptureDevice)});
    cases.push_back({captureSource::createFromWav("/nonexistent/tone.wav"), 16, 100,
                     "Не удалось прочитать файл /nonexistent/tone.wav"});
    cases.push_back({captureSource::createSilentDevice(), 8, 100, "Неподдерживаемый формат записи звука"});
    cases.push_back({nullptr, 16, 100, textOf(textId::noCaptureDevice)});
    // A reference that is not const, because each case's source is moved into the capture and can
    // be used only once.
    for (auto& c : cases) {
        audioCapture capture(std::move(c.source));
        result<void> started =
            capture.startCapture(22050, c.bits, c.bytes, [](const int16_t*, uint32_t) { return true; });
        ASSERT_FALSE(started);
        EXPECT_EQ(started.error().message, c.reason);
        // The reason is meant for the user, so the name of the system's recording interface must
        // not appear in it.
        EXPECT_EQ(started.error().message.find("waveIn"), std::string::npos);
        EXPECT_FALSE(capture.captureOpen());
    }
}

TEST(audioCaptureTest, aWavFileLoopsFromItsStartAtTheRateAskedFor) {
    // This test has no fixture to give it a folder; the process id keeps test processes running at
    // the same time from sharing the file.
    const std::string path = "/tmp/velmoCaptureLoop" + std::to_string(getpid()) + ".wav";
    std::vector<int16_t> file(300);
    // Runs from -15000 to 14900 in steps of 100, so all 300 samples differ and a wrong position
    // shows. The arithmetic is unsigned and wraps below i = 150; the cast brings the negative
    // value back.
    for (size_t i = 0; i < file.size(); ++i)
        file[i] = int16_t(100 * i - 15000);
    ASSERT_TRUE(writeWav(path, file, 22050));
    struct rateCase {
        uint32_t rate;
        size_t step; // file samples per captured sample
    };
    for (const rateCase c : {rateCase{22050, 1}, rateCase{11025, 2}}) {
        audioCapture capture(captureSource::createFromWav(path, 8.0));
        takenBuffers taken;
        // 700 samples are more than the file's 300, so one buffer must pass the file's end. At
        // 22050 Hz captured sample 300 is file sample 0 again; at 11025 Hz, taking every second
        // one, that is already captured sample 150.
        result<void> started = capture.startCapture(c.rate, 16, 2 * 700, taken.keeper(false));
        ASSERT_TRUE(started) << started.error().message;
        ASSERT_TRUE(eventually([&] { return taken.size() >= 1; }));
        capture.stopCapture();
        std::lock_guard<std::mutex> lock(taken.guard);
        for (size_t i = 0; i < 700; ++i)
            ASSERT_EQ(taken.buffers[0][i], file[(i * c.step) % file.size()]) << c.rate << " Hz, sample " << i;
    }
    std::remove(path.c_str());
}

// ---- the recording effect

class recordingTest : public engineTest {
protected:
    // The fixture owns the microphone and the render context gets a plain pointer to it, so both
    // are replaced together; otherwise the effect would reach the microphone just destroyed.
    void useSource(std::unique_ptr<captureSource> source, double speed = 8.0) {
        microphone = std::make_unique<testMicrophone>(std::move(source), messages, speed);
        render.capture = microphone.get();
    }
    std::unique_ptr<testMicrophone> microphone;
};

TEST_F(recordingTest, placesTheFilesSoundAtStartMs) {
    std::vector<int16_t> tone = toneSamples(500, 22050, 22050);
    const std::string file = path("voice.wav");
    ASSERT_TRUE(writeWav(file, tone, 22050));
    struct placement {
        int32_t startMs;
        size_t soundBefore; // samples of 1.0 already in the track
        size_t lengthAfter;
    };
    // 100 ms is 2205 samples at 22050 Hz; placed after the sound or inside it.
    for (const placement c :
         {placement{0, 0, 2205}, placement{1000, 0, 24255}, placement{100, 30000, 30000}}) {
        messages.shown.clear();
        useSource(captureSource::createFromWav(file));
        effectRecord record(100);
        record.startMs = c.startMs;
        sampleBuffer sound(c.soundBefore, 1.0f);
        ASSERT_TRUE(record.run(sound, render)) << testing::PrintToString(messages.texts());
        ASSERT_EQ(sound.size(), c.lengthAfter) << "start " << c.startMs;
        // For 1000 ms this is 22050, and with 2205 recorded samples the track grows to 24255. For
        // 100 ms it is 2205, and the recording ends at 4410, inside the 30000 samples already
        // there, so the length stays.
        const size_t start = size_t(c.startMs) * 22050 / 1000;
        const float before = c.soundBefore ? 1.0f : 0.0f;
        for (size_t i = 0; i < start; ++i)
            ASSERT_EQ(sound[i], before) << "start " << c.startMs << ", sample " << i;
        // The recording is added to the sound already in the track, not put in its place. Whole
        // numbers of this size are exact in a float, so the sums can be compared for equality.
        for (size_t i = 0; i < 2205; ++i)
            ASSERT_EQ(sound[start + i], float(tone[i]) + before) << "start " << c.startMs << ", sample " << i;
        EXPECT_TRUE(messages.shown.empty());
        EXPECT_FALSE(microphone->captureOpen());
        EXPECT_FALSE(render.paramsCorrected);
    }
}

// A device that fills each buffer the moment it is queued, with sample n = n (modulo 32768): a
// recording of minutes takes no longer than its copy.
class instantCapture final : public captureService {
public:
    // The callback runs before this returns, so the whole recording is delivered by then. The
    // callback's answer is ignored and the device stays open until stopCapture, which lets a test
    // see whether the effect closed it.
    result<void> startCapture(uint32_t rate, uint32_t, uint32_t bytes, dataCallback callback) override {
        open = true;
        // Noted before the size check, so a request that fails there is still listed.
        started.push_back({rate, bytes});
        // More than any case here asks for: such a buffer would only come from a wrong size.
        if (bytes > (64u << 20))
            return failure{"buffer of a wrong size"};
        std::vector<int16_t> samples(bytes / 2);
        for (size_t i = 0; i < samples.size(); ++i)
            samples[i] = counting(i, rate);
        callback(samples.data(), bytes);
        return success();
    }
    void setCaptureBufferSize(uint32_t) override {}
    void stopCapture() override { open = false; }
    bool captureOpen() const override { return open; }
    // Returns at once, so a consumer that waits through the service spends no real time.
    void sleepMs(uint32_t) override {}

    struct start {
        uint32_t rate, bytes;
        bool operator==(const start&) const = default;
    };
    bool open = false;
    std::vector<start> started;
};

// The test library finds this by its name and argument type and uses it to print a start when a
// comparison fails.
void PrintTo(const instantCapture::start& s, std::ostream* os) {
    *os << s.bytes << " bytes at " << s.rate << " Hz";
}

// Start and length become samples in 64 bits: past about 97 s at 44100 Hz (195 s at 22050 Hz) the
// 32-bit product wrapped and the recording came out short and early. A window no sound can hold
// is refused before anything is recorded, as other sources refuse one.
TEST_F(recordingTest, startAndLengthOfMinutesAreKeptAndAWindowTooLongIsRefused) {
    struct window {
        int32_t startMs, lengthMs;
        uint32_t rate;
        uint64_t startSample, samples; // what is recorded where, unless refused
        bool refused;
    };
    // 200000 ms * 22050 is 4,410,000,000, just past the 4,294,967,296 that 32 bits can count. 100
    // ms at 11025 Hz is 1102.5 samples, rounded down. In the case refused for its end, start and
    // length are 3.969 and 0.882 billion bytes of 16-bit sound, together 4.851 billion.
    const std::vector<window> cases = {
        {1000, 100, 11025, 11025, 1102, false},
        {0, 200000, 22050, 0, 4410000, false},
        {200000, 100, 22050, 4410000, 2205, false},
        {100000, 100000, 44100, 4410000, 4410000, false},
        {0, 0, 44100, 0, 0, false},
        {0, INT32_MAX, 11025, 0, 0, true},
        {INT32_MAX, 1, 44100, 0, 0, true},
        {45000000, 10000000, 44100, 0, 0, true}, // each fits alone, not the end
        {-1, 100, 22050, 0, 0, true},
        {0, -1, 22050, 0, 0, true},
    };
    for (const window& c : cases) {
        SCOPED_TRACE(testing::Message() << "start " << c.startMs << " ms, length " << c.lengthMs << " ms at "
                                        << c.rate << " Hz");
        messages.shown.clear();
        instantCapture device;
        render.capture = &device;
        render.sampleRate = c.rate;
        // The case's lengthMs, assigned below, decides the length, not the 1 given here.
        effectRecord record(1);
        record.startMs = c.startMs;
        record.lengthMs = c.lengthMs;
        sampleBuffer sound(3, 1.0f);
        if (c.refused) {
            EXPECT_FALSE(record.run(sound, render));
            ASSERT_EQ(messages.shown.size(), 2u);
            EXPECT_EQ(messages.shown[0].text, "Звук слишком длинный для WAV файла (больше 4 ГБ).");
            EXPECT_EQ(messages.shown[1].text, "error starting recorder");
            EXPECT_EQ(device.started, std::vector<instantCapture::start>{}) << "recorded for nothing";
            EXPECT_EQ(sound, sampleBuffer(3, 1.0f));
            continue;
        }
        ASSERT_TRUE(record.run(sound, render)) << testing::PrintToString(messages.texts());
        EXPECT_TRUE(messages.shown.empty());
        EXPECT_FALSE(device.captureOpen());
        EXPECT_FALSE(render.paramsCorrected);
        // Dividing by 500 instead of 1000 gives bytes at two per sample. 100 ms at 11025 Hz makes
        // 2205 bytes, an odd number, of which the device fills 1102 whole samples. A length of
        // zero must not start the device at all.
        const std::vector<instantCapture::start> started =
            c.samples
                ? std::vector<instantCapture::start>{{c.rate, uint32_t(uint64_t(c.lengthMs) * c.rate / 500)}}
                : std::vector<instantCapture::start>{};
        EXPECT_EQ(device.started, started);
        // A track is not shortened: the case without length keeps its three samples, while the
        // first case ends at 11025 + 1102 = 12127.
        ASSERT_EQ(sound.size(), std::max<uint64_t>(3, c.startSample + c.samples));
        for (uint64_t i = 0; i < sound.size(); ++i) {
            const float before = i < 3 ? 1.0f : 0.0f;
            const bool recorded = i >= c.startSample && i < c.startSample + c.samples;
            const float expected = before + (recorded ? float(counting(i - c.startSample, c.rate)) : 0.0f);
            // A plain comparison that reports just the first mismatch, since a case can have
            // 8,820,000 samples to go through.
            if (sound[i] != expected)
                FAIL() << "sample " << i << " is " << sound[i] << ", not " << expected;
        }
    }
    // The last device ended with its pass of the loop, while the render context lives on in the
    // fixture.
    render.capture = nullptr;
}

TEST_F(recordingTest, timesOutWithoutMessageWhenNoSoundComes) {
    // This device opens without an error but delivers nothing, so the effect has to give up by
    // itself. That ends in a plain false with the track unchanged and the capture closed.
    useSource(captureSource::createSilentDevice(), 50.0);
    effectRecord record(200);
    sampleBuffer sound(10, 3.0f);
    EXPECT_FALSE(record.run(sound, render));
    EXPECT_TRUE(messages.shown.empty());
    EXPECT_EQ(sound, sampleBuffer(10, 3.0f));
    EXPECT_FALSE(microphone->captureOpen());
}

TEST_F(recordingTest, withoutDeviceShowsTheRealCauseThenTheFailure) {
    useSource(captureSource::createMissing(textOf(textId::noCaptureDevice)));
    effectRecord record(0);
    sampleBuffer sound(5, 2.0f);
    EXPECT_FALSE(record.run(sound, render));
    ASSERT_EQ(messages.texts(),
              (std::vector<std::string>{textOf(textId::noCaptureDevice), "error starting recorder"}));
    // The order matters to the user: the cause comes first as information, then the effect's own
    // failure as an error.
    EXPECT_EQ(messages.shown[0].icon, messageIcon::information);
    EXPECT_EQ(messages.shown[1].icon, messageIcon::error);
    EXPECT_EQ(sound, sampleBuffer(5, 2.0f));
}

TEST_F(recordingTest, isRefusedWhileAnotherCaptureIsOpen) {
    useSource(captureSource::createSilentDevice());
    // With no sound arriving, the callback is not called and cannot end this capture, so it is
    // still open when the effect runs.
    ASSERT_TRUE(microphone->startCapture(44100, 16, 8192, [](const int16_t*, uint32_t) { return true; }));
    effectRecord record(100);
    sampleBuffer sound(5, 2.0f);
    EXPECT_FALSE(record.run(sound, render));
    // This refusal is the single message; the general recorder error that follows a missing device
    // does not come after it.
    ASSERT_EQ(messages.texts(),
              (std::vector<std::string>{"Звукозапись невозможна, пока открыт анализатор спектра"}));
    // The other capture is left as it was.
    EXPECT_TRUE(microphone->captureOpen());
    microphone->stopCapture();
}

} // namespace
