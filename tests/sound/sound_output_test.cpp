// SPDX-License-Identifier: MIT
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "sound/sound_output.h"
#include "tests/support/engine_fixture.h"

namespace {

constexpr int kBeat = 6; // frames per beat: small enough to read every sample

// Each case runs in a death-test child. The constructor opens the device at once unless told
// otherwise, so a scripted failure must end the program before the constructor returns.
TEST(SoundOutputOpen, EachFailureCodeEndsTheProgramWithItsText)
{
    struct Case {
        DeviceResult code;
        // A regular expression matched against the child's stderr, which is why literal full stops
        // and parentheses are escaped.
        const char* pattern;
    };
    // NotOpen expects the same opening words as Error, and 99, which has no name in this table,
    // stands for a code the engine has no text of its own for: it must still end the program with
    // that general wording and not fall through.
    const Case cases[] = {
        {DeviceResult::NoDevice, "You don't seem to have sound output hardware\\.\n\nPlease make sure"},
        {DeviceResult::DeviceBusy,
         "Your high-quality sound output hardware is already reserved by another program"},
        // The text ends with a blank before the suffix.
        {DeviceResult::NoMemory,
         "Not enough memory to reserve the sound output hardware\\.\n\nTry freeing up "
         "memory, then running this program again\\. \n\nUnfortunately"},
        {DeviceResult::BadFormat,
         "Your sound output hardware isn't capable of high-quality sound \\(44kHz 16-bit stereo\\)"},
        {DeviceResult::Error,
         "While trying to access the sound output hardware, some error occured that "
         "Microsoft didn't indicate as possible in the programming documentation\\.\n\nTry "
         "to fix anything"},
        {DeviceResult::NotOpen, "While trying to access the sound output hardware, some error occured that "
                                "Microsoft didn't indicate as possible"},
        {static_cast<DeviceResult>(99), "While trying to access the sound output hardware"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.code));
        // Recorder, device and engine are all built inside the statement, because it runs in the
        // child process. If the constructor came back, the block would simply end and the death
        // test would fail.
        EXPECT_EXIT(
            {
                CScopedRecorder rec;
                CScriptedDevice device;
                device.failOpen = c.code;
                CAmplification amp;
                CSoundOutput engine(
                    device, [](std::function<void()> f) { f(); }, amp);
            },
            testing::ExitedWithCode(1), std::string("FATAL\\[Tamborillo error\\]: ") + c.pattern);
    }
}

// An engine made to open its device later (the editor, until its first frame
// is shown) opens it once, at OpenDevice or at the first sound asked of it
// before then, which plays all the same.
TEST(SoundOutputLaterOpen, TheFirstSoundOpensTheDeviceAndPlays)
{
    struct Case {
        const char* name;
        // Run against an engine whose device has not been opened yet. Each entry must bring about
        // exactly one open, whichever call it starts with.
        std::function<void(CSoundOutput&, CBeatSource&)> before; // what comes first
        std::int16_t firstLeft; // the first sample queued by it; 0: nothing queued
    };
    const std::vector<Case> cases = {
        {"OpenDevice", [](CSoundOutput& e, CBeatSource&) { e.OpenDevice(); }, 0},
        {"an audition",
         [](CSoundOutput& e, CBeatSource&) {
             // This block is gone as soon as the lambda returns; the check further down reads what
             // the device recorded, not these samples.
             const std::vector<std::int16_t> frames(2 * kBeat, 7);
             e.PlayBuffer(kBeat, frames.data());
         },
         7},
        {"a stream", [](CSoundOutput& e, CBeatSource& s) { e.AddSource(kBeat, &s); }, 100},
        {"a minimise and a restore",
         [](CSoundOutput& e, CBeatSource&) {
             // The release comes before the device was ever open, so the regain is the first open:
             // the count ends at 1, not 2, and nothing is queued.
             e.ReleaseDevice();
             EXPECT_TRUE(e.RegainDevice());
         },
         0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CScopedRecorder rec;
        CScriptedDevice device;
        // Default amplification is automatic, which leaves a lone source unshifted; that is why 7
        // and 100 are expected exactly as the sources hold them.
        CAmplification amp;
        CBeatSource source(4, kBeat, 100);
        CSoundOutput engine(
            device, [](std::function<void()> f) { f(); }, amp, CSoundOutput::OpenWhen::Later);
        EXPECT_EQ(device.openCount, 0);
        EXPECT_FALSE(engine.HasDevice());
        c.before(engine, source);
        EXPECT_EQ(device.openCount, 1);
        EXPECT_TRUE(engine.HasDevice());
        if (c.firstLeft == 0) {
            EXPECT_TRUE(device.writes.empty());
        } else {
            ASSERT_FALSE(device.writes.empty());
            EXPECT_EQ(device.writes.front().frames.front(), c.firstLeft);
        }
        // Opened once: the later call finds it open.
        engine.OpenDevice();
        EXPECT_EQ(device.openCount, 1);
        // Stop sends back whatever the case queued and the notices are run here, so the empty
        // report list covers the release of those buffers as well as the opening.
        engine.Stop();
        device.DeliverNotices();
        EXPECT_TRUE(rec->reports.empty());
    }
}

// The pattern wants "made" directly in front of the fatal text. That places the failure in
// OpenDevice: had the constructor already opened the device, the program would have ended before
// printing the word.
TEST(SoundOutputLaterOpen, ADeviceThatCannotBeOpenedEndsTheProgramWhenItIsOpened)
{
    EXPECT_EXIT(
        {
            CScopedRecorder rec;
            CScriptedDevice device;
            device.failOpen = DeviceResult::DeviceBusy;
            CAmplification amp;
            CSoundOutput engine(
                device, [](std::function<void()> f) { f(); }, amp, CSoundOutput::OpenWhen::Later);
            std::fprintf(stderr, "made\n");
            engine.OpenDevice();
        },
        testing::ExitedWithCode(1),
        "made\nFATAL\\[Tamborillo error\\]: Your high-quality sound output hardware");
}

TEST_F(EngineTest, OpensTheOneFormatOfTheSystem)
{
    // The fixture's engine opens its device when it is made, so the format can be read without
    // playing anything.
    EXPECT_EQ(device.openCount, 1);
    EXPECT_EQ(device.openedFormat.formatTag, 1);
    EXPECT_EQ(device.openedFormat.channels, 2);
    EXPECT_EQ(device.openedFormat.samplesPerSec, 44100u);
    // The derived fields must agree with the others: a frame is 2 channels of 16 bits, so 4 bytes,
    // and 44100 frames of 4 bytes are 176400 bytes a second.
    EXPECT_EQ(device.openedFormat.avgBytesPerSec, 176400u);
    EXPECT_EQ(device.openedFormat.blockAlign, 4);
    EXPECT_EQ(device.openedFormat.bitsPerSample, 16);
    EXPECT_EQ(device.openedFormat.extraSize, 0);
}

// Shifting right rounds down, where a division would round towards zero: -1001 shifted by 2 is
// -250.25 and gives -251, while 1001 gives 250. Likewise -161 shifted by 4 gives -11, not -10.
TEST_F(EngineTest, AuditionIsCopiedLoopedAndShiftedTowardsMinusInfinity)
{
    struct Case {
        int manual, level;
        std::vector<std::int16_t> in, out;
    };
    const std::vector<Case> cases = {
        {1, 2, {-1001, 1001}, {-251, 250}},
        {1, 4, {160, -161}, {10, -11}},
        {1, 0, {-32768, 32767}, {-32768, 32767}},
        {0, 4, {160, -161}, {160, -161}}, // automatic: one source is never changed
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.manual << " " << c.level);
        // The engine reads the fixture's amplification when it mixes, so changing it between two
        // plays is enough; no new engine is needed.
        amp = {c.manual, c.level};
        std::vector<std::int16_t> frames = c.in;
        // Each audition replaces the one of the case before. Clearing the record makes writes[0]
        // the buffer of this case.
        device.writes.clear();
        engine->PlayBuffer(1, frames.data());
        frames.assign(2, 7); // the caller's block may change at once
        ASSERT_EQ(device.writes.size(), 1u);
        EXPECT_EQ(device.writes[0].frames, c.out);
        EXPECT_TRUE(device.writes[0].looping);
        EXPECT_EQ(device.writes[0].header->loops, 99999u);
    }
    EXPECT_TRUE(rec->reports.empty());
}

TEST_F(EngineTest, AuditionsReplaceEachOtherAndEveryBufferIsReleased)
{
    std::vector<std::int16_t> a(2 * kBeat, 100), b(2 * kBeat, 200);
    engine->PlayBuffer(kBeat, a.data());
    engine->PlayBuffer(kBeat, b.data());
    // The first came back through the second's stop; only the second is heard.
    EXPECT_EQ(device.QueuedCount(), 1u);
    EXPECT_EQ(device.writes.back().frames[0], 200);
    // The one notice waiting is the return of the first audition. The second loops, so it comes
    // back only through the Stop below, which gives the second notice.
    EXPECT_EQ(device.DeliverNotices(), 1);
    engine->Stop();
    EXPECT_EQ(device.DeliverNotices(), 1);
    EXPECT_EQ(device.QueuedCount(), 0u);
    EXPECT_TRUE(rec->reports.empty()); // a leak would show under the sanitizer
}

TEST_F(EngineTest, OneSourcePlaysEachBeatOnceThenEndsByItself)
{
    // Beat b, counted from 0, starts with 10 * (b + 1) on the left and the negative of that on the
    // right. The first sample of a buffer therefore tells which beat it carries: 40 and -40 belong
    // to the fourth.
    CBeatSource pattern(8, kBeat, 10);
    engine->AddSource(kBeat, &pattern);
    EXPECT_EQ(device.writes.size(), 5u); // the ring is primed
    EXPECT_EQ(device.PlayAll(), 8);
    EXPECT_EQ(FirstLeftSamples(), (std::vector<int>{10, 20, 30, 40, 50, 60, 70, 80}));
    EXPECT_EQ(pattern.calls, 9); // the ninth mix finds the pattern finished
    EXPECT_FALSE(engine->IsPlaying());
    // The ring stays prepared until its last buffer has come back and been handled. Only then can
    // another stream start, so a stream that ran out by itself must leave it unprepared.
    EXPECT_FALSE(engine->RingPrepared());
    EXPECT_EQ(device.writes[3].frames[1], -40);
}

TEST_F(EngineTest, SeveralSourcesMixBeatByBeatUntilTheLongestEnds)
{
    CBeatSource shortOne(4, kBeat, 10), longOne(8, kBeat, 100);
    // Between BeginCollection and PlayCollection, AddSource only gathers. Outside a collection it
    // starts the source at once, as the single-source tests rely on.
    engine->BeginCollection();
    engine->AddSource(kBeat, &shortOne);
    engine->AddSource(kBeat, &longOne);
    EXPECT_TRUE(device.writes.empty());
    engine->PlayCollection();
    EXPECT_EQ(device.PlayAll(), 8);
    // Automatic with two sources: every buffer is halved, also after the short
    // one has finished and adds only silence.
    EXPECT_EQ(FirstLeftSamples(), (std::vector<int>{55, 110, 165, 220, 250, 300, 350, 400}));
    EXPECT_EQ(device.writes[4].frames[1], -250);
}

TEST_F(EngineTest, TheBufferHeardIsTheOldestOnTheDeviceAndEachChangeIsTold)
{
    CBeatSource pattern(7, kBeat, 10);
    int told = 0;
    engine->SetHeardNotice([&] { ++told; });
    EXPECT_EQ(engine->HeardBuffer(), -1);
    engine->AddSource(kBeat, &pattern);
    EXPECT_TRUE(engine->IsStreamSource(&pattern));
    EXPECT_EQ(engine->HeardBuffer(), 0);
    std::vector<std::int64_t> heard;
    // Starting the stream may itself give a notice, so the count is taken from here on.
    const int toldAtStart = told;
    // Each round ends the oldest buffer and runs its notice, which queues another while the
    // pattern lasts. Five of the seven beats are queued at the start, so the last rounds only
    // drain the queue, and after the seventh return nothing is heard: -1.
    while (device.FinishHead()) {
        device.DeliverNotices();
        heard.push_back(engine->HeardBuffer());
    }
    EXPECT_EQ(heard, (std::vector<std::int64_t>{1, 2, 3, 4, 5, 6, -1}));
    EXPECT_EQ(told - toldAtStart, 7) << "one notice per buffer back";

    // A stop: nothing is heard, at once, and the returns that follow tell nothing.
    pattern.cursor = 0;
    // The source was played to its end, so its cursor is set back by hand. Buffer numbers begin
    // again at 0 with the new stream, hence 1 after a single return.
    engine->AddSource(kBeat, &pattern);
    device.FinishHead();
    device.DeliverNotices();
    ASSERT_EQ(engine->HeardBuffer(), 1);
    told = 0;
    engine->Stop();
    // Checked before any notice is delivered: the stop itself must clear the number and tell of it
    // once, without waiting for the buffers to come back.
    EXPECT_EQ(engine->HeardBuffer(), -1);
    EXPECT_EQ(told, 1);
    device.DeliverNotices();
    EXPECT_EQ(engine->HeardBuffer(), -1);
    EXPECT_EQ(told, 1);
    CBeatSource other(1, kBeat, 10);
    EXPECT_FALSE(engine->IsStreamSource(&other));
}

TEST_F(EngineTest, ABufferThatCouldNotBeQueuedIsNeverHeard)
{
    CBeatSource pattern(8, kBeat, 10);
    // The scripted failure strikes one write and is then used up, so the beats after the first go
    // through.
    device.failWrite = DeviceResult::Error;
    engine->AddSource(kBeat, &pattern); // beat 0 is not queued; beats 1..5 are
    ASSERT_EQ(device.QueuedCount(), 5u);
    // Numbers count the buffers mixed, not those the device accepted: the lost beat keeps number 0
    // and the oldest buffer really queued is number 1.
    EXPECT_EQ(engine->HeardBuffer(), 1);
    rec->reports.clear();
}

// A play during a stream only stops it, because the ring's five buffers still belong to the device
// until their notices are handled. The caller must let those be delivered and then ask again.
TEST_F(EngineTest, PlayWhilePlayingIsRefusedUntilTheReturnedBuffersAreHandled)
{
    CBeatSource pattern(20, kBeat, 10);
    engine->AddSource(kBeat, &pattern);
    device.FinishHead();
    device.DeliverNotices();
    const std::size_t before = device.writes.size();

    pattern.cursor = 0;
    engine->AddSource(kBeat, &pattern);
    EXPECT_EQ(device.writes.size(), before); // stopped, nothing started
    EXPECT_FALSE(engine->IsPlaying());
    // Not playing and yet prepared is the state in between: the music has stopped, but the buffers
    // cannot be used again yet.
    EXPECT_TRUE(engine->RingPrepared());
    EXPECT_EQ(device.DeliverNotices(), 5);
    EXPECT_EQ(device.writes.size(), before); // the returns refill nothing

    engine->AddSource(kBeat, &pattern);
    ASSERT_EQ(device.writes.size(), before + 5);
    // The cursor was last set back before the refused play. Hearing 10 here shows that neither
    // that play nor the five returns took a beat from the source.
    EXPECT_EQ(device.writes[before].frames[0], 10); // from the beginning
}

// Unlike a second stream, an audition need not wait for the ring: it is queued straight away while
// the five stream buffers are still coming back. Those returns must release the ring without
// queueing more, so the sixth write stays the last.
TEST_F(EngineTest, AuditionDuringAStreamStopsItForGood)
{
    CBeatSource pattern(20, kBeat, 10);
    engine->AddSource(kBeat, &pattern);
    std::vector<std::int16_t> block(2 * kBeat, 5);
    engine->PlayBuffer(kBeat, block.data());
    EXPECT_EQ(device.DeliverNotices(), 5);
    EXPECT_FALSE(engine->RingPrepared());
    EXPECT_EQ(device.QueuedCount(), 1u); // only the audition
    EXPECT_EQ(device.writes.size(), 6u);
}

TEST_F(EngineTest, RenderWritesEveryBeatToTheSinkAndFinishesIt)
{
    CBeatSource a(3, kBeat, 10), b(2, kBeat, 20);
    // The engine takes the sink over and destroys it, so what the sink received is kept in a log
    // that outlives it.
    CRecordingSink::CLog log;
    engine->BeginCollection();
    engine->AddSource(kBeat, &a);
    engine->AddSource(kBeat, &b);
    engine->RenderCollection(std::make_unique<CRecordingSink>(log));
    EXPECT_TRUE(log.finished);
    EXPECT_TRUE(log.destroyed);
    ASSERT_EQ(log.buffers.size(), 3u);
    EXPECT_EQ(log.buffers[0][0], 15);
    EXPECT_EQ(log.buffers[2][0], 15);   // (30 + 0) / 2
    EXPECT_TRUE(device.writes.empty()); // nothing went to the device
}

TEST_F(EngineTest, EmptyCollectionRendersNothingAndClosesTheSinkAtOnce)
{
    CRecordingSink::CLog log;
    engine->BeginCollection();
    engine->RenderCollection(std::make_unique<CRecordingSink>(log));
    EXPECT_TRUE(log.finished);
    EXPECT_TRUE(log.destroyed);
    EXPECT_TRUE(log.buffers.empty());
    // The same holds for playing: with no source there is no buffer size and nothing to mix, so
    // the device must not be touched.
    engine->BeginCollection();
    engine->PlayCollection();
    EXPECT_TRUE(device.writes.empty());
}

TEST_F(EngineTest, RenderRightAfterAStreamWasStoppedRendersEverything)
{
    CBeatSource playing(10, kBeat, 10);
    engine->AddSource(kBeat, &playing);
    // The stream's buffers are still out when the render begins. A play would be refused in this
    // state, but a render writes to its sink and needs none of those buffers.
    ASSERT_TRUE(engine->RingPrepared());
    CBeatSource rendered(4, kBeat, 100);
    CRecordingSink::CLog log;
    engine->BeginCollection();
    engine->AddSource(kBeat, &rendered);
    engine->RenderCollection(std::make_unique<CRecordingSink>(log));
    EXPECT_TRUE(log.finished);
    EXPECT_TRUE(log.destroyed);
    ASSERT_EQ(log.buffers.size(), 4u) << "the whole render, not an empty file";
    EXPECT_EQ(log.buffers[3][0], 400);
    // The stopped stream's buffers come back afterwards and refill nothing.
    const std::size_t queued = device.writes.size();
    device.DeliverNotices();
    EXPECT_FALSE(engine->RingPrepared());
    EXPECT_EQ(device.writes.size(), queued);
    // Five beats were taken to fill the queue at the start. A return that still refilled the queue
    // would move the cursor to 6 or beyond.
    EXPECT_EQ(playing.cursor, 5) << "the stopped pattern is asked for nothing more";
}

TEST_F(EngineTest, FirstSourceOfACollectionSetsTheBufferSize)
{
    CBeatSource a(1, 4, 1), b(1, 4, 1);
    engine->BeginCollection();
    engine->AddSource(4, &a);
    // The 9 is ignored: the buffer size was fixed at 4 by the first source, and every later source
    // is mixed at that size.
    engine->AddSource(9, &b);
    EXPECT_EQ(engine->BufferFrames(), 4);
    EXPECT_EQ(engine->CollectedCount(), 2);
    engine->BeginCollection(); // starts a new gathering
    EXPECT_EQ(engine->CollectedCount(), 0);
    EXPECT_EQ(engine->BufferFrames(), 0);
}

TEST_F(EngineTest, ALostDeviceStopsTheMusicOnceAndTheNextPlayOpensItAgain)
{
    CBeatSource source(20, kBeat, 10);
    engine->AddSource(kBeat, &source);
    ASSERT_EQ(device.QueuedCount(), 5u);
    device.Lose(); // the sound server went away: nothing queued comes back by itself
    EXPECT_FALSE(engine->IsPlaying());
    EXPECT_TRUE(engine->DeviceLost());
    EXPECT_EQ(device.closeCount, 1) << "closing hands every queued buffer back";
    device.DeliverNotices();
    EXPECT_FALSE(engine->RingPrepared());
    ASSERT_EQ(rec->Warnings().size(), 1u);
    // Only the first 39 characters are compared; the rest of the reason in parentheses is left
    // open.
    EXPECT_EQ(rec->Warnings()[0].substr(0, 39), "The sound output stopped working (the s");
    device.Lose(); // a second notice of the same loss says nothing more
    EXPECT_EQ(rec->Warnings().size(), 1u);

    // Forgets the five buffers of the lost stream, so that the samples checked below are those of
    // the new one alone.
    device.writes.clear();
    CBeatSource again(3, kBeat, 100);
    engine->AddSource(kBeat, &again);
    // A lost device is opened again by the next play, whereas one given up through ReleaseDevice
    // stays closed until RegainDevice, as the next test checks.
    EXPECT_EQ(device.openCount, 2);
    EXPECT_FALSE(engine->DeviceLost());
    device.PlayAll();
    EXPECT_EQ(FirstLeftSamples(), (std::vector<int>{100, 200, 300}));
}

TEST_F(EngineTest, AMinimisedEngineIsNotReopenedByAPlay)
{
    engine->ReleaseDevice();
    CBeatSource source(3, kBeat, 10);
    engine->AddSource(kBeat, &source);
    // Still the single open made by the fixture: a play must not take the device back from
    // whatever it was released for.
    EXPECT_EQ(device.openCount, 1);
    EXPECT_TRUE(device.writes.empty());
}

TEST_F(EngineTest, ReleaseStopsAndClosesAndRegainPlaysNothingByItself)
{
    CBeatSource pattern(20, kBeat, 10);
    engine->AddSource(kBeat, &pattern);
    engine->ReleaseDevice();
    EXPECT_FALSE(engine->IsPlaying());
    EXPECT_FALSE(device.IsOpen());
    EXPECT_EQ(device.DeliverNotices(), 5); // the late returns unprepare quietly
    EXPECT_FALSE(engine->RingPrepared());
    EXPECT_TRUE(rec->reports.empty());

    std::vector<std::int16_t> block(2 * kBeat, 5);
    engine->PlayBuffer(kBeat, block.data()); // minimised: nothing to hear
    // Still the five buffers of the stream: the audition added none.
    EXPECT_EQ(device.writes.size(), 5u);

    EXPECT_TRUE(engine->RegainDevice());
    EXPECT_EQ(device.openCount, 2);
    EXPECT_EQ(device.writes.size(), 5u);
    EXPECT_EQ(device.QueuedCount(), 0u);

    engine->ReleaseDevice();
    // This failure is used up by one attempt. The first regain returns false and must leave the
    // engine released but usable, so that the second one succeeds.
    device.failOpen = DeviceResult::DeviceBusy;
    EXPECT_FALSE(engine->RegainDevice());
    EXPECT_TRUE(rec->reports.empty()); // the window reports it, not the engine
    EXPECT_TRUE(engine->RegainDevice());
}

TEST_F(EngineTest, RenderStillWorksWhileTheDeviceIsReleased)
{
    engine->ReleaseDevice();
    CBeatSource a(2, kBeat, 10);
    CRecordingSink::CLog log;
    engine->BeginCollection();
    engine->AddSource(kBeat, &a);
    engine->RenderCollection(std::make_unique<CRecordingSink>(log));
    EXPECT_EQ(log.buffers.size(), 2u);
}

TEST_F(EngineTest, FailingToReleaseTheDeviceEndsTheProgram)
{
    device.failClose = DeviceResult::Error;
    EXPECT_EXIT(engine->ReleaseDevice(), testing::ExitedWithCode(1),
                "There was a problem as Tamborillo tried to release its hold on the sound device\\.");
}

// The texts are compared letter for letter, and the two paths spell the call differently:
// "waveout" for an audition, "waveOut" for the ring. Making the spelling uniform in the engine
// would break these cases.
TEST_F(EngineTest, DeviceCallFailuresWarnWithTheTextOfTheirPath)
{
    std::vector<std::int16_t> block(2 * kBeat, 5);
    CBeatSource pattern(20, kBeat, 10);
    struct Case {
        const char* name;
        // Kept apart so that reports made while setting a case up can be cleared before the call
        // under test, which must then give exactly one warning.
        std::function<void()> arrange, act;
        const char* text;
    };
    const std::vector<Case> cases = {
        {"audition prepare", [&] { device.failPrepare = DeviceResult::NoMemory; },
         [&] { engine->PlayBuffer(kBeat, block.data()); },
         "Problem with sound playback. (waveoutPrepareHeader to be exact...)"},
        {"audition write", [&] { device.failWrite = DeviceResult::Error; },
         [&] { engine->PlayBuffer(kBeat, block.data()); },
         "Problem with sound playback. (waveoutWrite to be exact...)"},
        {"ring prepare", [&] { device.failPrepare = DeviceResult::NoMemory; },
         [&] { engine->AddSource(kBeat, &pattern); },
         "Problem with sound playback. (waveOutPrepareHeader to be exact...)"},
        {"ring write", [&] { device.failWrite = DeviceResult::Error; },
         [&] { engine->AddSource(kBeat, &pattern); },
         "Problem with sound playback. (waveOutWrite to be exact...)"},
        {"reset", [&] { device.failReset = DeviceResult::Error; }, [&] { engine->Stop(); },
         "Problem with sound playback. (waveOutReset to be exact...)"},
        {"unprepare",
         [&] {
             // Unprepare is called only when the notice of a returned buffer is handled. A buffer
             // is therefore played and stopped first, and the failure is set just before that
             // notice is delivered.
             engine->PlayBuffer(kBeat, block.data());
             engine->Stop();
             device.failUnprepare = DeviceResult::Error;
         },
         [&] { device.DeliverNotices(); },
         "Problem with sound playback. (waveOutUnprepareHeader to be exact...)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Brings back everything the case before left queued. With the ring still prepared,
        // AddSource would be refused and the ring cases would never reach the call that is to
        // fail. The reset case also relies on Stop resetting a device that has nothing queued.
        engine->Stop();
        device.DeliverNotices();
        pattern.cursor = 0;
        c.arrange();
        rec->reports.clear();
        c.act();
        ASSERT_EQ(rec->Warnings().size(), 1u);
        EXPECT_EQ(rec->Warnings()[0].substr(0, std::string(c.text).size()), c.text);
        EXPECT_NE(rec->Warnings()[0].find("You can continue working"), std::string::npos);
    }
}

// Going away differs from an ordinary Stop, where a failed reset gives a warning. Here the failure
// is swallowed, and the device must be closed all the same.
TEST_F(EngineTest, AnEngineGoingAwayReportsNothingEvenWhenTheDeviceFails)
{
    CBeatSource pattern(20, kBeat, 10);
    engine->AddSource(kBeat, &pattern);
    device.failReset = DeviceResult::Error;
    engine.reset();
    EXPECT_TRUE(rec->reports.empty());
    EXPECT_FALSE(device.IsOpen());
}

TEST_F(EngineTest, APieceWhoseWriteFailedIsSkippedAndTheQueueKeptFull)
{
    CBeatSource pattern(20, kBeat, 10);
    device.failWrite = DeviceResult::Error; // the first piece's write fails
    engine->AddSource(kBeat, &pattern);
    // Its beat is lost; the queue is filled from the next beats on.
    EXPECT_EQ(device.QueuedCount(), 5u);
    EXPECT_EQ(FirstLeftSamples(), (std::vector<int>{20, 30, 40, 50, 60}));
    device.FinishHead();
    device.DeliverNotices();
    EXPECT_EQ(device.QueuedCount(), 5u);
    // Six beats were taken at the start, 10 to 60, with the 10 lost. The one refill brings the
    // seventh, 70: a lost beat is not tried again later.
    EXPECT_EQ(device.writes.back().frames[0], 70);
}

// The queue holds twice the device's latency, whatever the beat: long beats
// go in pieces of half the latency, short ones share a piece, so the device
// never runs dry between beats and no more than the latency asks is mixed
// ahead.
TEST_F(EngineTest, QueuesTwiceTheLatencyInPiecesWhateverTheBeat)
{
    struct Case {
        int beat;
        std::uint32_t latency;
        std::uint32_t piece; // frames per queued piece
        std::size_t pieces;  // queued at the start
    };
    // A piece holds as many whole beats as fit in half the latency, and pieces are added until
    // they cover twice the latency. For 16 and 882: 441 / 16 gives 27 beats, or 432 frames; four
    // pieces are 1728 frames, short of 1764, so five are queued. A beat of 29400 is cut instead
    // into pieces of 441, and four make exactly 1764.
    const Case cases[] = {
        {16, 882, 432, 5},      // 27 beats of 16 frames a piece
        {64, 882, 384, 5},      // 6 beats a piece
        {256, 882, 256, 7},     // one beat a piece
        {29400, 882, 441, 4},   // 90 beats a minute: half the latency a piece
        {29400, 2048, 1024, 4}, // a slower device: longer pieces, as many
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "beat " << c.beat << ", latency " << c.latency);
        engine->Stop();
        device.DeliverNotices();
        device.writes.clear();
        // Set before the source is added, since the piece size and the number of pieces are worked
        // out when the stream starts.
        device.latencyFrames = c.latency;
        CBeatSource pattern(4000, c.beat, 1);
        engine->AddSource(c.beat, &pattern);
        ASSERT_EQ(device.QueuedCount(), c.pieces);
        for (const auto& w : device.writes)
            EXPECT_EQ(w.frames.size(), 2 * std::size_t(c.piece));
        // Every frame reaches the device once, in order, with nothing between.
        for (int i = 0; i < 40; ++i) {
            // A failure here would mean the queue had run empty between two returns.
            ASSERT_TRUE(device.FinishHead());
            device.DeliverNotices();
        }
        std::vector<std::int16_t> played;
        for (const auto& w : device.writes)
            played.insert(played.end(), w.frames.begin(), w.frames.end());
        // Keeps the comparison below inside the pattern's own samples, which are expected
        // unchanged because a lone source is not shifted.
        ASSERT_LE(played.size(), pattern.sound.size());
        for (std::size_t i = 0; i < played.size(); ++i)
            ASSERT_EQ(played[i], pattern.sound[i]) << "sample " << i;
        std::size_t queued = 0;
        // The device plays in the order of writing, so the buffers still queued are the last
        // QueuedCount entries of the record. Samples are halved to give frames.
        for (std::size_t i = device.writes.size() - device.QueuedCount(); i < device.writes.size(); ++i)
            queued += device.writes[i].frames.size() / 2;
        // Checked after 40 refills, not only at the start: seven pieces of 256 frames give 1792,
        // enough for 1764, where six would give only 1536.
        EXPECT_GE(queued, 2 * std::size_t(c.latency));
    }
}

TEST_F(EngineTest, NoticesArrivingAfterTheEngineIsGoneAreDropped)
{
    CBeatSource pattern(20, kBeat, 10);
    engine->AddSource(kBeat, &pattern);
    engine.reset();
    // All five notices are still in the queue and are counted as delivered, but they must not
    // reach the destroyed engine.
    EXPECT_EQ(device.DeliverNotices(), 5); // nobody there: nothing happens
}

TEST_F(EngineTest, StartsShowTheBusyCursorOnce)
{
    CBeatSource pattern(2, kBeat, 10);
    std::vector<std::int16_t> block(2 * kBeat, 5);
    engine->PlayBuffer(kBeat, block.data());
    engine->AddSource(kBeat, &pattern);
    // Each of the two starts switches the cursor on and off exactly once; preparing several ring
    // buffers must not make it flicker.
    EXPECT_EQ(rec->busyChanges, (std::vector<bool>{true, false, true, false}));
}

} // namespace
