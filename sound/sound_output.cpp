// SPDX-License-Identifier: MIT
#include "sound/sound_output.h"

#include <algorithm>

#include "platform/app_services.h"
#include "sound/texts.h"

namespace {

const char* OpenFailureText(DeviceResult result)
{
    switch (result) {
    case DeviceResult::NoDevice:
        return kNoSoundHardwareText;
    case DeviceResult::DeviceBusy:
        return kSoundHardwareBusyText;
    case DeviceResult::NoMemory:
        return kSoundHardwareNoMemoryText;
    case DeviceResult::BadFormat:
        return kSoundHardwareFormatText;
    default:
        return kSoundHardwareOtherText;
    }
}

} // namespace

CSoundOutput::CSoundOutput(CSoundDevice& soundDevice, OwnerPost ownerPost, const CAmplification& amp,
                           OpenWhen when)
    : device(soundDevice), post(std::move(ownerPost)), amplification(amp),
      self(std::make_shared<CSoundOutput*>(this)), mixer(amp)
{
    openPending = true;
    if (when == OpenWhen::Now) OpenDevice();
}

void CSoundOutput::OpenDevice()
{
    if (!openPending) return;
    openPending = false;
    const DeviceResult result = TryOpenDevice();
    if (result != DeviceResult::Ok) ShowFatalError(OpenFailureText(result));
}

CSoundOutput::~CSoundOutput()
{
    *self = nullptr; // notices still on their way find nobody
    if (deviceOpen) {
        // Quietly: a report from here would reach a window or a host that is
        // itself going away, and the device is closed next in any case.
        mixer.Stop();
        (void)device.Reset();
        (void)device.Close();
        deviceOpen = false;
    }
}

DeviceResult CSoundOutput::TryOpenDevice()
{
    std::weak_ptr<CSoundOutput*> weak = self;
    OwnerPost poster = post;
    const DeviceResult result = device.Open(
        CWaveFormat{},
        [weak, poster](CWaveHeader* header) {
            poster([weak, header] {
                if (const auto engine = weak.lock(); engine && *engine) (*engine)->OnBufferDone(header);
            });
        },
        [weak, poster] {
            poster([weak] {
                if (const auto engine = weak.lock(); engine && *engine) (*engine)->OnDeviceLost();
            });
        });
    deviceOpen = result == DeviceResult::Ok;
    if (deviceOpen) deviceLost = false;
    return result;
}

bool CSoundOutput::RingPrepared() const
{
    return std::any_of(pieces.begin(), pieces.end(), [](const CPiece& p) { return p.header.IsPrepared(); });
}

void CSoundOutput::PlayBuffer(int frameCount, const std::int16_t* frames)
{
    CBusyCursor busy;
    OpenDevice(); // a press before the device was opened plays all the same
    Stop();
    // While the device is given up (the window is minimised) there is nothing to
    // hear; an audition is simply not started.
    if (!deviceOpen && !ReopenLostDevice()) return;
    if (frameCount < 0) return;

    auto item = std::make_unique<CAudition>();
    const std::size_t samples = std::size_t(frameCount) * 2;
    item->data = std::make_unique<std::int16_t[]>(samples);
    const int shift = CMixer::AmplificationShift(amplification, 1);
    for (std::size_t i = 0; i < samples; ++i)
        item->data[i] = std::int16_t(frames[i] >> shift);

    CWaveHeader& header = item->header;
    header.data = item->data.get();
    header.bufferLength = std::uint32_t(frameCount) * 4;
    header.loops = kAuditionLoops;
    audition = item.get();
    auditions.push_back(std::move(item));

    if (device.Prepare(header) != DeviceResult::Ok) {
        ShowWarning(kAuditionPrepareFailedText);
        return;
    }
    // Looping is set only once the buffer is prepared, as the device expects.
    header.looping = true;
    if (device.Write(header) != DeviceResult::Ok) ShowWarning(kAuditionWriteFailedText);
}

void CSoundOutput::Stop()
{
    mixer.Stop();
    ForgetQueued();
    if (!deviceOpen) return;
    if (device.Reset() != DeviceResult::Ok) ShowWarning(kResetFailedText);
}

void CSoundOutput::ForgetQueued()
{
    recallLeft = 0;
    remixFrom = -1;
    beatValid = false;
    queuedFrames = 0;
    if (queuedCount == 0) return;
    queuedCount = 0;
    queuedHead = 0;
    TellHeard();
}

void CSoundOutput::TellHeard() const
{
    if (heardNotice) heardNotice();
}

void CSoundOutput::OnBufferDone(CWaveHeader* header)
{
    for (int i = 0; i < kRingSize; ++i)
        if (&pieces[std::size_t(i)].header == header) {
            if (device.Unprepare(*header) != DeviceResult::Ok) ShowWarning(kUnprepareFailedText);
            OnPieceDone(i, header->recalled);
            return;
        }
    ReleaseAudition(header);
}

void CSoundOutput::OnPieceDone(int index, bool recalled)
{
    CPiece& piece = pieces[std::size_t(index)];
    // Pieces come back in the order they were queued: this is the oldest on
    // the device, and the next one out is heard now. After a stop the queue
    // is forgotten and what comes back is only set free.
    const bool ours = queuedCount > 0 && queuedOrder[std::size_t(queuedHead)] == index;
    if (!ours) {
        freePieces[std::size_t(freeCount++)] = index;
        return;
    }
    queuedHead = (queuedHead + 1) % kRingSize;
    --queuedCount;
    queuedFrames -= piece.header.FrameCount();
    const bool inRecall = recallLeft > 0;
    if (inRecall) --recallLeft;
    if (recalled && inRecall && !piece.startsBeat && remixFrom < 0) {
        // The rest of the beat that plays now: it stays as it was mixed.
        if (!QueuePiece(index)) freePieces[std::size_t(freeCount++)] = index;
    } else {
        if (recalled && inRecall && remixFrom < 0) remixFrom = piece.serial;
        freePieces[std::size_t(freeCount++)] = index;
    }
    if (inRecall && recallLeft == 0) FinishRecall();
    if (recallLeft == 0) FillQueue();
    if (!recalled) TellHeard();
}

void CSoundOutput::Remix()
{
    if (!deviceOpen || recallLeft > 0 || queuedCount == 0) return;
    // Only what the sources can take back: the beats mixed from the one heard
    // now on.
    const std::int64_t heard = pieces[std::size_t(queuedOrder[std::size_t(queuedHead)])].serial;
    if (!mixer.CanTakeBack(int(std::min<std::int64_t>(mixedCount - heard, INT32_MAX)))) return;
    // A device that cannot take its buffers back plays them; the edit is then
    // heard a little later, from the first beat mixed after it.
    if (device.Recall() != DeviceResult::Ok) return;
    recallLeft = queuedCount;
    remixFrom = -1;
}

void CSoundOutput::FinishRecall()
{
    if (remixFrom < 0) return;
    // Every beat from the first one taken back is mixed again, from the
    // sources as they are now.
    if (mixer.TakeBack(int(mixedCount - remixFrom))) {
        mixedCount = remixFrom;
        if (beatValid && beatSerial >= remixFrom) beatValid = false;
    }
    remixFrom = -1;
}

void CSoundOutput::FillQueue()
{
    // Bounded, so that a device that refuses every buffer cannot keep the
    // owner here.
    for (int attempts = 0; attempts < kRingSize && mixer.IsPlaying() && queuedFrames < targetFrames &&
                           freeCount > 0 && recallLeft == 0;
         ++attempts)
        if (!QueueNextPiece()) break;
}

bool CSoundOutput::QueueNextPiece()
{
    const int index = freePieces[std::size_t(--freeCount)];
    CPiece& piece = pieces[std::size_t(index)];
    const auto beatFrames = std::uint32_t(mixer.BufferFrames());
    std::uint32_t filled = 0;
    if (beatFrames < pieceFrames) {
        // Beats shorter than a piece: as many whole ones as fit.
        while (filled + beatFrames <= pieceFrames && mixer.IsPlaying()) {
            const std::int64_t serial = mixedCount++;
            mixer.MixNext(piece.data.get() + 2 * std::size_t(filled));
            if (!mixer.IsPlaying()) break; // every source had finished: not part of the piece
            if (filled == 0) {
                piece.serial = serial;
                piece.startsBeat = true;
            }
            filled += beatFrames;
            if (beatFrames == 0) break;
        }
    } else {
        if (!beatValid || beatQueued >= beatFrames) {
            const std::int64_t serial = mixedCount++;
            mixer.MixNext(beat.data());
            beatValid = mixer.IsPlaying();
            beatSerial = serial;
            beatQueued = 0;
        }
        if (beatValid) {
            filled = std::min(pieceFrames, beatFrames - beatQueued);
            std::copy_n(beat.data() + 2 * std::size_t(beatQueued), 2 * std::size_t(filled), piece.data.get());
            piece.serial = beatSerial;
            piece.startsBeat = beatQueued == 0;
            beatQueued += filled;
        }
    }
    if (filled == 0) {
        freePieces[std::size_t(freeCount++)] = index;
        return false;
    }
    piece.header = CWaveHeader{};
    piece.header.data = piece.data.get();
    piece.header.bufferLength = filled * 4;
    if (!QueuePiece(index)) freePieces[std::size_t(freeCount++)] = index;
    return true;
}

bool CSoundOutput::QueuePiece(int index)
{
    CWaveHeader& header = pieces[std::size_t(index)].header;
    if (device.Prepare(header) != DeviceResult::Ok) {
        ShowWarning(kStreamPrepareFailedText);
        return false;
    }
    if (device.Write(header) != DeviceResult::Ok) {
        ShowWarning(kStreamWriteFailedText);
        (void)device.Unprepare(header);
        return false;
    }
    queuedOrder[std::size_t((queuedHead + queuedCount) % kRingSize)] = index;
    ++queuedCount;
    queuedFrames += header.FrameCount();
    return true;
}

void CSoundOutput::ReleaseAudition(CWaveHeader* header)
{
    const auto it =
        std::find_if(auditions.begin(), auditions.end(),
                     [header](const std::unique_ptr<CAudition>& a) { return &a->header == header; });
    if (it == auditions.end()) return; // not ours: nothing to release
    if (device.Unprepare(*header) != DeviceResult::Ok) ShowWarning(kUnprepareFailedText);
    if (it->get() == audition) audition = nullptr;
    auditions.erase(it);
}

void CSoundOutput::AddSource(int frames, CSoundSource* source)
{
    if (collecting) {
        mixer.AddSource(frames, source);
        return;
    }
    singleSource = source;
    StartStream(frames, 1, &singleSource, nullptr);
}

void CSoundOutput::BeginCollection()
{
    Stop();
    collecting = true;
    mixer.BeginCollection();
}

void CSoundOutput::PlayCollection()
{
    collecting = false;
    StartStream(mixer.BufferFrames(), mixer.CollectedCount(), mixer.CollectedSources(), nullptr);
}

void CSoundOutput::RenderCollection(std::unique_ptr<CSoundSink> sink)
{
    collecting = false;
    StartStream(mixer.BufferFrames(), mixer.CollectedCount(), mixer.CollectedSources(), std::move(sink));
}

void CSoundOutput::StartStream(int frames, int count, CSoundSource** streamSources,
                               std::unique_ptr<CSoundSink> sink)
{
    CBusyCursor busy;
    if (!sink) OpenDevice(); // a press before the device was opened plays all the same
    Stop();
    // A render never touches the ring: it mixes to its end inside this call,
    // so it goes ahead at once, also while the buffers that the stop handed
    // back are still on their way (they find nothing playing and only come
    // back). A stream to the device waits for them: a start before their
    // notices have been handled is ignored, and the next attempt succeeds.
    if (!sink && RingPrepared()) return;
    // Without the device (minimised) a stream cannot be heard, but a render can
    // still be written.
    if (!sink && !deviceOpen && !ReopenLostDevice()) return;

    mixer.Start(frames, count, streamSources);
    if (sink) {
        mixer.Render(*sink);
        return;
    }
    const auto beatFrames = std::uint32_t(mixer.BufferFrames());
    // What the device asks to be queued ahead (at least twice its latency), in
    // four pieces or more: each piece that comes back tops the queue up while
    // three quarters of it still play.
    const std::uint32_t latency = std::max<std::uint32_t>(device.LatencyFrames(), 1);
    targetFrames = std::max<std::int64_t>(device.QueueAheadFrames(), 2 * std::int64_t(latency));
    // Pieces of half the latency at least, and of a quarter of the queue
    // where the device asks for much more to be queued: every piece that
    // comes back wakes the owner and the device's notice thread, so fewer
    // pieces a second cost less, with as much in flight. A piece begun is
    // heard as it was mixed, so an edit waits for at most one (37 ms at the
    // usual 150 ms queue).
    const std::uint32_t piece = std::max<std::uint32_t>({latency / 2, std::uint32_t(targetFrames / 4), 1});
    pieceFrames = beatFrames >= piece || beatFrames == 0 ? piece : piece / beatFrames * beatFrames;
    for (int i = 0; i < kRingSize; ++i) {
        CPiece& p = pieces[std::size_t(i)];
        p.data = std::make_unique<std::int16_t[]>(std::size_t(pieceFrames) * 2);
        p.header = CWaveHeader{};
        freePieces[std::size_t(i)] = kRingSize - 1 - i;
    }
    freeCount = kRingSize;
    beat.assign(beatFrames >= pieceFrames ? std::size_t(beatFrames) * 2 : 0, 0);
    beatValid = false;
    beatQueued = 0;
    mixedCount = 0;
    queuedHead = 0;
    queuedCount = 0;
    queuedFrames = 0;
    recallLeft = 0;
    remixFrom = -1;
    FillQueue();
    TellHeard();
}

void CSoundOutput::MixNext()
{
    if (beat.empty()) beat.assign(std::size_t(mixer.BufferFrames()) * 2, 0);
    mixer.MixNext(beat.data());
    ++mixedCount;
}

void CSoundOutput::OnDeviceLost()
{
    if (!deviceOpen) return;
    // The buffers in flight will never come back by themselves: closing hands
    // them all back, so the ring is free for the next start, which opens the
    // device anew.
    mixer.Stop();
    ForgetQueued();
    deviceOpen = false;
    deviceLost = true;
    (void)device.Close();
    if (lostNotice)
        lostNotice();
    else
        ShowWarning(kDeviceLostText);
}

bool CSoundOutput::ReopenLostDevice()
{
    if (!deviceLost) return false;
    return TryOpenDevice() == DeviceResult::Ok;
}

void CSoundOutput::ReleaseDevice()
{
    // Given up before it was ever opened: RegainDevice opens it.
    openPending = false;
    Stop();
    if (!deviceOpen) return;
    deviceOpen = false;
    if (device.Close() != DeviceResult::Ok) ShowFatalError(kReleaseDeviceFailedText);
}

bool CSoundOutput::RegainDevice()
{
    openPending = false;
    if (deviceOpen) return true;
    return TryOpenDevice() == DeviceResult::Ok;
}
