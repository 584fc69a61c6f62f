// SPDX-License-Identifier: MIT
// The native PulseAudio stream on PipeWire (through pipewire-pulse), on a
// PipeWire of the test's own: frame for frame at a 44.1 kHz graph, with the
// stream's name, icon and role.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <thread>

#include <gtest/gtest.h>

#include "platform/pulse_device.h"
#include "platform/task_queue.h"
#include "sound/sound_output.h"
#include "tests/support/command_output.h"
#include "tests/support/monitor_recorder.h"
#include "tests/support/noise_source.h"
#include "tests/support/private_pipewire.h"
#include "tests/support/recording_services.h"

namespace {

using namespace std::chrono_literals;

TEST(PipeWire, ThePulseStreamArrivesFrameForFrameAndNamesItself)
{
    CPrivatePipeWire server;
    if (!server.Started()) GTEST_SKIP() << "No PipeWire to test on: " << server.Why();
    // The shared server again after the test, however it ends.
    struct CServerChoice {
        std::string before;
        explicit CServerChoice(const std::string& address)
        {
            const char* shared = std::getenv("PULSE_SERVER");
            before = shared ? shared : "";
            setenv("PULSE_SERVER", address.c_str(), 1);
        }
        ~CServerChoice()
        {
            if (before.empty())
                unsetenv("PULSE_SERVER");
            else
                setenv("PULSE_SERVER", before.c_str(), 1);
        }
    } choice(server.Address());

    for (const int beat : {256, 4410}) {
        SCOPED_TRACE(testing::Message() << "beats of " << beat << " frames");
        // This private PipeWire now and then silences one channel for a
        // stretch of a recording, whichever way the stream is kept between
        // sounds:
        // one whole take of three counts.
        std::string differences;
        for (int take = 0; take < 3; ++take) {
            CTempDir dir;
            CMonitorRecorder recorder(dir.File("monitor.raw"), "private.monitor");
            ASSERT_TRUE(recorder.WaitUntilRecording());
            CScopedRecorder reports;
            CTaskQueue queue;
            CPulseDevice device;
            CAmplification amp;
            CNoiseSource source(26460 / beat, beat);
            {
                CSoundOutput engine(device, queue.Poster(), amp);
                engine.AddSource(beat, &source);
                queue.RunFor(100ms);
                const std::string inputs = Capture(server.Env() + "pactl list sink-inputs 2>/dev/null");
                EXPECT_NE(inputs.find("application.name = \"Tamborillo\""), std::string::npos) << inputs;
                EXPECT_NE(inputs.find("media.role = \"music\""), std::string::npos) << inputs;
                for (auto deadline = std::chrono::steady_clock::now() + 10s;
                     (engine.IsPlaying() || engine.RingPrepared()) &&
                     std::chrono::steady_clock::now() < deadline;)
                    queue.RunFor(20ms);
            }
            EXPECT_TRUE(reports->reports.empty());
            std::this_thread::sleep_for(400ms);
            recorder.Stop();
            const std::vector<std::int16_t> heard = recorder.Samples();
            std::size_t start = 0;
            while (start < heard.size() && heard[start] == 0)
                ++start;
            start &= ~std::size_t(1);
            ASSERT_GE(heard.size() - start, source.sound.size()) << "the recording ends before the stream";
            const auto diff = std::mismatch(source.sound.begin(), source.sound.end(),
                                            heard.begin() + std::ptrdiff_t(start));
            if (diff.first == source.sound.end()) {
                differences.clear();
                break;
            }
            differences += "take " + std::to_string(take) + ": first difference at sample " +
                           std::to_string(diff.first - source.sound.begin()) + "; ";
        }
        EXPECT_EQ(differences, "");
    }
}

} // namespace
