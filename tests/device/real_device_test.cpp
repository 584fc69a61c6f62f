// SPDX-License-Identifier: MIT
// The engine through the real backends that play into the sound server that
// ./test provides (a null sink): PulseAudio natively, and ALSA through
// PortAudio (and ALSA's pulse plugin). Checked from a recording of the sink's
// monitor.
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "platform/portaudio_device.h"
#include "platform/pulse_device.h"
#include "platform/task_queue.h"
#include "sound/sound_output.h"
#include "tests/support/monitor_recorder.h"
#include "tests/support/noise_source.h"
#include "tests/support/recording_services.h"
#include "tests/support/temp_dir.h"

namespace {

using namespace std::chrono_literals;

struct CBackendCase {
    const char* name;
    std::function<std::unique_ptr<CSoundDevice>()> make;
    friend void PrintTo(const CBackendCase& c, std::ostream* out) { *out << c.name; }
};

class RealDeviceTest : public testing::TestWithParam<CBackendCase> {
protected:
    void SetUp() override
    {
        REQUIRE_SOUND_SERVER();
        device = GetParam().make();
    }
    std::unique_ptr<CSoundDevice> device;

    // Runs the owner loop until done() or a generous deadline.
    template <typename F> bool RunUntil(CTaskQueue& queue, F done)
    {
        const auto deadline = std::chrono::steady_clock::now() + 20s;
        while (!done()) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            queue.RunFor(20ms);
        }
        return true;
    }
};

// Frame for frame, and gap-free with beats far shorter than the device's
// period.
TEST_P(RealDeviceTest, StreamArrivesAtTheSinkFrameForFrameWhateverTheBeat)
{
    for (const int beat : {16, 64, 256, 4410}) {
        SCOPED_TRACE(testing::Message() << "beats of " << beat << " frames");
        CTempDir dir;
        CMonitorRecorder recorder(dir.File("monitor.raw"));
        ASSERT_TRUE(recorder.WaitUntilRecording()) << "parec recorded nothing from " << MonitorName();

        CScopedRecorder reports;
        CTaskQueue queue;
        CAmplification amp;
        CNoiseSource source(26460 / beat, beat); // about 0.6 s
        {
            CSoundOutput engine(*device, queue.Poster(), amp);
            engine.AddSource(source.beatFrames, &source);
            ASSERT_TRUE(RunUntil(queue, [&] { return !engine.IsPlaying() && !engine.RingPrepared(); }))
                << "the stream did not end by itself";
            EXPECT_TRUE(reports->reports.empty());
        }
        std::this_thread::sleep_for(300ms); // let the last frames reach the monitor
        recorder.Stop();

        const std::vector<std::int16_t> heard = FromFirstSound(recorder.Samples());
        ASSERT_FALSE(heard.empty()) << "the recording is silent";
        ASSERT_GE(heard.size(), source.sound.size()) << "the recording ends before the stream";
        for (std::size_t i = 0; i < source.sound.size(); ++i)
            ASSERT_EQ(heard[i], source.sound[i]) << "first difference at sample " << i;
        // And nothing but silence follows: no buffer was played twice.
        for (std::size_t i = source.sound.size(); i < heard.size(); ++i)
            ASSERT_EQ(heard[i], 0) << "sound after the end at sample " << i;
    }
}

TEST_P(RealDeviceTest, TheFirstSoundAfterAPauseArrivesWhole)
{
    // Through ALSA's pulse plugin the first tens of milliseconds after a
    // stopped audition are lost in the plugin; only the native stream is held
    // to this.
    if (std::string(GetParam().name) == "alsa") GTEST_SKIP() << "the ALSA fallback drops them in its plugin";
    CTempDir dir;
    CScopedRecorder reports;
    CTaskQueue queue;
    CAmplification amp;
    CNoiseSource first(2, 4410), second(6, 4410);
    CSoundOutput engine(*device, queue.Poster(), amp);
    engine.PlayBuffer(first.beatFrames, first.sound.data());
    queue.RunFor(300ms);
    engine.Stop();
    queue.RunFor(1000ms);
    CMonitorRecorder recorder(dir.File("monitor.raw"));
    ASSERT_TRUE(recorder.WaitUntilRecording());
    engine.AddSource(second.beatFrames, &second);
    ASSERT_TRUE(RunUntil(queue, [&] { return !engine.IsPlaying() && !engine.RingPrepared(); }));
    std::this_thread::sleep_for(300ms);
    recorder.Stop();
    const std::vector<std::int16_t> heard = FromFirstSound(recorder.Samples());
    ASSERT_GE(heard.size(), second.sound.size());
    std::size_t at = 0;
    while (at + 8 < second.sound.size() &&
           !std::equal(heard.begin(), heard.begin() + 8, second.sound.begin() + std::ptrdiff_t(at)))
        ++at;
    EXPECT_EQ(at, 0u) << "the recording begins that many samples into the sound";
}

TEST_P(RealDeviceTest, StopHandsEveryBufferBackSoTheNextStartSucceeds)
{
    CScopedRecorder reports;
    CTaskQueue queue;
    CAmplification amp;
    CNoiseSource source(1000, 22050);
    CSoundOutput engine(*device, queue.Poster(), amp);
    engine.AddSource(source.beatFrames, &source);
    ASSERT_TRUE(engine.IsPlaying());
    const int mixed = source.cursor;
    engine.Stop();
    EXPECT_TRUE(engine.RingPrepared()); // the returns are announced later
    ASSERT_TRUE(RunUntil(queue, [&] { return !engine.RingPrepared(); }));
    EXPECT_EQ(source.cursor, mixed); // nothing was refilled

    std::vector<std::int16_t> block(2 * 4410, 100);
    engine.PlayBuffer(4410, block.data());
    engine.ReleaseDevice();
    EXPECT_FALSE(device->IsOpen());
    queue.RunFor(100ms); // the audition's late return is unprepared quietly
    EXPECT_TRUE(engine.RegainDevice());
    source.cursor = 0;
    engine.AddSource(source.beatFrames, &source);
    EXPECT_TRUE(engine.IsPlaying());
    engine.Stop();
    ASSERT_TRUE(RunUntil(queue, [&] { return !engine.RingPrepared(); }));
    EXPECT_TRUE(reports->reports.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Backends, RealDeviceTest,
    testing::Values(CBackendCase{"pulse", [] { return std::make_unique<CPulseDevice>(); }},
                    CBackendCase{"alsa", [] { return std::make_unique<CPortAudioDevice>(); }}),
    [](const testing::TestParamInfo<CBackendCase>& backend) { return std::string(backend.param.name); });

} // namespace
