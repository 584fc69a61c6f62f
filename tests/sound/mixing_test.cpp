// SPDX-License-Identifier: MIT
// Mixing arithmetic, and the promise that steady play allocates nothing.
#include <algorithm>
#include <stdexcept>

#include <gtest/gtest.h>

#include "tests/support/engine_fixture.h"
#include "tests/support/replaced_new.h" // counts every allocation of this binary

namespace {

// A source that hands back one fixed beat a given number of times.
class CConstantSource : public CSoundSource {
public:
    CConstantSource(int frames, std::int16_t left, std::int16_t right, int beats = 1)
        : beatsLeft(beats), sound(std::size_t(frames) * 2), silence(std::size_t(frames) * 2, 0)
    {
        for (std::size_t i = 0; i < sound.size(); i += 2)
            sound[i] = left, sound[i + 1] = right;
    }
    int NextBuffer(const std::int16_t*& frames) override
    {
        if (beatsLeft == 0) {
            frames = silence.data();
            return 0;
        }
        --beatsLeft;
        frames = sound.data();
        return 1;
    }
    int beatsLeft;
    std::vector<std::int16_t> sound, silence;
};

TEST(AmplificationShift, FollowsTheLevelOrTheNumberOfSources)
{
    struct Case {
        int manual, level, sources, shift;
    };
    const Case cases[] = {
        {0, 2, 0, 0},   {0, 2, 1, 0},    {0, 2, 2, 1},     {0, 2, 3, 2},   {0, 2, 4, 2},    {0, 2, 5, 3},
        {0, 2, 8, 3},   {0, 2, 9, 4},    {0, 2, 128, 7},   {0, 2, 129, 8}, {0, 0, 5000, 8}, {1, 0, 8, 0},
        {1, 4, 1, 4},   {1, 2, 100, 2},  {1, 0x104, 1, 4}, // only the low byte of the level counts
        {1, 16, 1, 16}, {1, 200, 1, 31},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.manual << " " << c.level << " " << c.sources);
        EXPECT_EQ(CMixer::AmplificationShift({c.manual, c.level}, c.sources), c.shift);
    }
}

// Sums of count sources that, shifted, land just below, at and just above
// each end of the 16-bit scale: the ones inside are stored as they are, the
// ones outside are held at the end they passed.
TEST_F(EngineTest, SumsBeyondFullScaleAreHeldAtItWithEveryShift)
{
    struct Case {
        int shifted; // the sum after the shift, before it is held to 16 bits
        int expected;
    };
    const Case ends[] = {
        {32766, 32766},   {32767, 32767},   {32768, 32767},   {65534, 32767},
        {-32767, -32767}, {-32768, -32768}, {-32769, -32768}, {-65535, -32768},
    };
    for (int shift = 0; shift <= 4; ++shift)
        for (const Case& c : ends) {
            SCOPED_TRACE(testing::Message() << "shift " << shift << ", shifted sum " << c.shifted);
            // Sources of full scale and one of the rest make up the sum; its
            // low bits below the shift are set, which the shift drops.
            const std::int64_t sum =
                std::int64_t(c.shifted) * (1 << shift) + (c.shifted < 0 ? 0 : (1 << shift) - 1);
            const std::int16_t full = sum < 0 ? -32768 : 32767;
            std::vector<std::unique_ptr<CConstantSource>> sources;
            std::int64_t rest = sum;
            while (rest > 32767 || rest < -32768) {
                sources.push_back(std::make_unique<CConstantSource>(4, full, std::int16_t(-full - 1)));
                rest -= full;
            }
            sources.push_back(std::make_unique<CConstantSource>(4, std::int16_t(rest), 0));
            amp = {1, shift};
            CRecordingSink::CLog log;
            engine->BeginCollection();
            for (auto& source : sources)
                engine->AddSource(4, source.get());
            engine->RenderCollection(std::make_unique<CRecordingSink>(log));
            ASSERT_EQ(log.buffers.size(), 1u);
            EXPECT_EQ(log.buffers[0][0], c.expected);
            // The right channel's sources add up the other way round.
            const std::int64_t right = -std::int64_t(sources.size() - 1) * (full + 1) >> shift;
            EXPECT_EQ(log.buffers[0][1], std::clamp<std::int64_t>(right, -32768, 32767));
        }
}

TEST_F(EngineTest, AutomaticAmplificationNeverReachesTheLimit)
{
    struct Case {
        const char* name;
        std::int16_t a, b;
        std::int16_t left;
    };
    const Case cases[] = {
        {"automatic halves", 32767, 32767, 32767},
        {"automatic negative", -32768, -32767, -32768},
        {"floor of a negative odd sum", -1, 0, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        amp = {0, 0};
        CConstantSource a(4, c.a, c.a), b(4, c.b, std::int16_t(-c.b - 1));
        CRecordingSink::CLog log;
        engine->BeginCollection();
        engine->AddSource(4, &a);
        engine->AddSource(4, &b);
        engine->RenderCollection(std::make_unique<CRecordingSink>(log));
        ASSERT_EQ(log.buffers.size(), 1u);
        EXPECT_EQ(log.buffers[0][0], c.left);
    }
}

// The mixer picks its instruction set at load time: each must give the same
// samples, inside the scale and past it, for any number of sources, with
// sources that add nothing among them, and for stretches of any length.
TEST(MixPaths, EveryInstructionSetGivesTheSameSamples)
{
    std::uint32_t state = 7;
    const auto next = [&state] {
        state = state * 1664525u + 1013904223u;
        return std::int16_t(state >> 16);
    };
    for (const int count : {1, 2, 3, 5, 17})
        for (const std::size_t samples : {std::size_t(2), std::size_t(62), std::size_t(2048)})
            for (int shift = 0; shift <= 4; ++shift) {
                SCOPED_TRACE(testing::Message()
                             << count << " sources, " << samples << " samples, shift " << shift);
                std::vector<std::vector<std::int16_t>> blocks(std::size_t(count),
                                                              std::vector<std::int16_t>(samples, 0));
                std::vector<const std::int16_t*> frames;
                for (std::size_t s = 0; s < blocks.size(); ++s) {
                    for (auto& v : blocks[s])
                        v = s % 2 == 0 ? next() : std::int16_t(next() | 0x7000); // loud ones overflow
                    frames.push_back(count > 2 && s == 1 ? nullptr : blocks[s].data());
                }
                std::vector<std::int16_t> baseline(samples), wide(samples);
                ASSERT_TRUE(
                    MixStretchBy(CMixPath::Baseline, frames.data(), count, samples, shift, baseline.data()));
                if (!MixStretchBy(CMixPath::Wide, frames.data(), count, samples, shift, wide.data()))
                    GTEST_SKIP() << "this processor has no AVX2: only the baseline path runs here";
                ASSERT_EQ(wide, baseline);
                // And both are the sum, shifted and held to 16 bits.
                for (std::size_t i = 0; i < samples; ++i) {
                    std::int32_t sum = 0;
                    for (const std::int16_t* f : frames)
                        if (f) sum += f[i];
                    ASSERT_EQ(baseline[i], std::clamp(sum >> shift, -32768, 32767)) << "sample " << i;
                }
            }
}

TEST_F(EngineTest, AmplificationChangesAreHeardFromTheNextBuffer)
{
    device.latencyFrames = 10; // five pieces of one beat
    CConstantSource a(4, 1000, 1000, 100);
    engine->AddSource(4, &a);
    amp = {1, 3};
    device.FinishHead();
    device.DeliverNotices();
    EXPECT_EQ(device.writes[4].frames[0], 1000);
    EXPECT_EQ(device.writes[5].frames[0], 125);
}

TEST_F(EngineTest, SteadyPlayAllocatesNothing)
{
    device.recordFrames = false;
    CConstantSource a(2205, 100, -100, 1000), b(2205, 7, 7, 1000), c(2205, 1, 2, 1000);
    engine->BeginCollection();
    engine->AddSource(2205, &a);
    engine->AddSource(2205, &b);
    engine->AddSource(2205, &c);
    engine->PlayCollection();
    ASSERT_EQ(device.QueuedCount(), 5u);

    const long before = replaced_new::allocations.load();
    for (int i = 0; i < 50; ++i) {
        ASSERT_TRUE(device.FinishHead());
        CWaveHeader* header = device.TakeNotice();
        engine->OnBufferDone(header); // what the owner's loop runs for a notice
    }
    EXPECT_EQ(replaced_new::allocations.load() - before, 0);
    EXPECT_EQ(device.QueuedCount(), 5u);
    EXPECT_TRUE(engine->IsPlaying());
}

TEST(Mixer, RendersWithoutAnyDeviceAsTheEngineDoes)
{
    CAmplification automatic;
    CConstantSource a(4, 1000, -1000, 3), b(4, 200, 200, 2);
    CRecordingSink::CLog log;
    {
        CMixer mixer(automatic);
        mixer.BeginCollection();
        mixer.AddSource(4, &a);
        mixer.AddSource(4, &b);
        CRecordingSink sink(log);
        mixer.RenderCollection(sink);
        EXPECT_FALSE(mixer.IsPlaying());
    }
    ASSERT_EQ(log.buffers.size(), 3u); // the longer source sets the length
    EXPECT_EQ(log.buffers[0][0], (1000 + 200) / 2);
    EXPECT_EQ(log.buffers[0][1], (-1000 + 200) / 2);
    EXPECT_EQ(log.buffers[2][0], 1000 / 2); // the finished one adds silence
    EXPECT_TRUE(log.finished);
}

TEST(Mixer, AFailingSinkEndsTheRenderWithoutFinishingIt)
{
    struct CFailingSink : CSoundSink {
        void WriteFrames(int, const std::int16_t*) override { throw std::runtime_error("disk full"); }
        void Finish() override { finished = true; }
        bool finished = false;
    };
    CAmplification automatic;
    CConstantSource a(4, 1, 1, 5);
    CMixer mixer(automatic);
    mixer.BeginCollection();
    mixer.AddSource(4, &a);
    CFailingSink sink;
    EXPECT_THROW(mixer.RenderCollection(sink), std::runtime_error);
    EXPECT_FALSE(mixer.IsPlaying());
    EXPECT_FALSE(sink.finished);
}

} // namespace
