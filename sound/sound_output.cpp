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

CSoundOutput::CSoundOutput(CSoundDevice& soundDevice, OwnerPost ownerPost, const CAmplification& amp)
    : device(soundDevice), post(std::move(ownerPost)), amplification(amp),
      self(std::make_shared<CSoundOutput*>(this)), mixer(amp)
{
    const DeviceResult result = OpenDevice();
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

DeviceResult CSoundOutput::OpenDevice()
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
    return std::any_of(ringHeaders.begin(), ringHeaders.end(),
                       [](const CWaveHeader& h) { return h.IsPrepared(); });
}

void CSoundOutput::PlayBuffer(int frameCount, const std::int16_t* frames)
{
    CBusyCursor busy;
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
    if (queuedCount == 0) return;
    queuedCount = 0;
    queuedHead = 0;
    TellHeard();
}

void CSoundOutput::TellHeard() const
{
    if (heardNotice) heardNotice();
}

void CSoundOutput::WriteNext()
{
    CWaveHeader& header = ringHeaders[std::size_t(ringIndex)];
    if (device.Prepare(header) != DeviceResult::Ok) {
        ShowWarning(kStreamPrepareFailedText);
        return;
    }
    if (device.Write(header) != DeviceResult::Ok) {
        ShowWarning(kStreamWriteFailedText);
        return;
    }
    // At most the five ring buffers are out at once.
    queuedSerials[std::size_t((queuedHead + queuedCount) % kRingSize)] = ringSerials[std::size_t(ringIndex)];
    ++queuedCount;
    ringIndex = (ringIndex + 1) % kRingSize;
}

void CSoundOutput::OnBufferDone(CWaveHeader* header)
{
    const auto ring = std::find_if(ringHeaders.begin(), ringHeaders.end(),
                                   [header](const CWaveHeader& h) { return &h == header; });
    if (ring != ringHeaders.end()) {
        if (device.Unprepare(*header) != DeviceResult::Ok) ShowWarning(kUnprepareFailedText);
        // Buffers return in queue order, so the slot at the ring index is the one
        // that has just come back, and the next one out is heard now.
        const bool played = queuedCount > 0;
        if (played) {
            queuedHead = (queuedHead + 1) % kRingSize;
            --queuedCount;
        }
        if (IsPlaying()) {
            MixNext();
            if (IsPlaying()) WriteNext();
        }
        if (played) TellHeard();
        return;
    }
    ReleaseAudition(header);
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
    frames = mixer.BufferFrames();
    ringIndex = 0;
    mixedCount = 0;
    for (int i = 0; i < kRingSize; ++i) {
        ringData[std::size_t(i)] = std::make_unique<std::int16_t[]>(std::size_t(frames) * 2);
        CWaveHeader& header = ringHeaders[std::size_t(i)];
        header = CWaveHeader{};
        header.data = ringData[std::size_t(i)].get();
        header.bufferLength = std::uint32_t(frames) * 4;
    }
    for (int i = 0; i < kRingSize; ++i) {
        if (IsPlaying()) MixNext();
        if (IsPlaying()) WriteNext();
    }
    TellHeard();
}

void CSoundOutput::MixNext()
{
    ringSerials[std::size_t(ringIndex)] = mixedCount++;
    mixer.MixNext(ringData[std::size_t(ringIndex)].get());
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
    ShowWarning(kDeviceLostText);
}

bool CSoundOutput::ReopenLostDevice()
{
    if (!deviceLost) return false;
    return OpenDevice() == DeviceResult::Ok;
}

void CSoundOutput::ReleaseDevice()
{
    Stop();
    if (!deviceOpen) return;
    deviceOpen = false;
    if (device.Close() != DeviceResult::Ok) ShowFatalError(kReleaseDeviceFailedText);
}

bool CSoundOutput::RegainDevice()
{
    if (deviceOpen) return true;
    return OpenDevice() == DeviceResult::Ok;
}
