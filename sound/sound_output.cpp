// SPDX-License-Identifier: MIT
#include "sound/sound_output.h"

#include <algorithm>
#include <new>

#include "platform/app_services.h"

namespace {

const char* OpenFailureText(DeviceResult result)
{
    switch (result) {
    case DeviceResult::BadDeviceId:
    case DeviceResult::NoDriver:
        return "You don't seem to have sound output hardware.\n\nPlease make sure you have this hardware "
               "installed correctly, including its drivers, then try to run this program again.";
    case DeviceResult::Allocated:
        return "Your high-quality sound output hardware is already reserved by another program.\n\nPlease quit "
               "the other program, then try to run this program again.";
    case DeviceResult::NoMemory:
        return "Not enough memory to reserve the sound output hardware.\n\nTry freeing up memory, then running "
               "this program again. ";
    case DeviceResult::BadFormat:
        return "Your sound output hardware isn't capable of high-quality sound (44kHz 16-bit stereo).\n\nPlease "
               "upgrade your hardware, or if you do have hardware capable of the above, quit any other software "
               "that might be using it, and ensure its drivers are correctly installed.\n\nThen try running this "
               "program again.";
    default:
        return "While trying to access the sound output hardware, some error occured that Microsoft didn't "
               "indicate as possible in the programming documentation.\n\nTry to fix anything that might cause "
               "difficulties with your sound output devices, then run this program again.";
    }
}

// A shift of 32 or more is undefined for 32-bit sums; 31 already gives the floor
// (0 or -1) of any sum, which is what every larger shift means.
int ClampShift(int shift)
{
    return std::clamp(shift, 0, 31);
}

} // namespace

CSoundOutput::CSoundOutput(CSoundDevice& soundDevice, OwnerPost ownerPost, const CAmplification& amp)
    : device(soundDevice), post(std::move(ownerPost)), amplification(amp),
      self(std::make_shared<CSoundOutput*>(this))
{
    const DeviceResult result = OpenDevice();
    if (result != DeviceResult::Ok) ShowFatalError(OpenFailureText(result));
}

CSoundOutput::~CSoundOutput()
{
    *self = nullptr; // notices still on their way find nobody
    if (deviceOpen) {
        Stop();
        (void)device.Close();
        deviceOpen = false;
    }
}

DeviceResult CSoundOutput::OpenDevice()
{
    std::weak_ptr<CSoundOutput*> weak = self;
    OwnerPost poster = post;
    const DeviceResult result = device.Open(CWaveFormat{}, [weak, poster](CWaveHeader* header) {
        poster([weak, header] {
            if (const auto engine = weak.lock(); engine && *engine) (*engine)->OnBufferDone(header);
        });
    });
    deviceOpen = result == DeviceResult::Ok;
    return result;
}

int CSoundOutput::AmplificationShift(const CAmplification& amp, int sourceCount)
{
    if (amp.manual) return ClampShift(amp.level & 0xff);
    int shift = 0;
    while (shift < 8 && (1 << shift) < sourceCount) ++shift;
    return shift;
}

bool CSoundOutput::RingPrepared() const
{
    return std::any_of(ringHeaders.begin(), ringHeaders.end(), [](const CWaveHeader& h) { return h.IsPrepared(); });
}

void CSoundOutput::PlayBuffer(int frameCount, const std::int16_t* frames, int loop)
{
    CBusyCursor busy;
    Stop();
    // While the device is given up (the window is minimised) there is nothing to
    // hear; an audition is simply not started.
    if (!deviceOpen || frameCount < 0) return;

    auto item = std::make_unique<CAudition>();
    const std::size_t samples = std::size_t(frameCount) * 2;
    item->data = std::make_unique<std::int16_t[]>(samples);
    const int shift = AmplificationShift(amplification, 1);
    for (std::size_t i = 0; i < samples; ++i) item->data[i] = std::int16_t(frames[i] >> shift);

    CWaveHeader& header = item->header;
    header.data = item->data.get();
    header.bufferLength = std::uint32_t(frameCount) * 4;
    header.flags = 0;
    header.loops = kAuditionLoops;
    audition = item.get();
    auditions.push_back(std::move(item));

    if (device.Prepare(header) != DeviceResult::Ok) {
        ShowWarning("Problem with sound playback. (waveoutPrepareHeader to be exact...)");
        return;
    }
    if (loop) header.flags |= kHeaderBeginLoop | kHeaderEndLoop;
    if (device.Write(header) != DeviceResult::Ok)
        ShowWarning("Problem with sound playback. (waveoutWrite to be exact...)");
}

void CSoundOutput::Stop()
{
    playing = 0;
    if (!deviceOpen) return;
    if (device.Reset() != DeviceResult::Ok) ShowWarning("Problem with sound playback. (waveOutReset to be exact...)");
}

void CSoundOutput::WriteNext()
{
    CWaveHeader& header = ringHeaders[std::size_t(ringIndex)];
    if (device.Prepare(header) != DeviceResult::Ok) {
        ShowWarning("Problem with sound playback. (waveOutPrepareHeader to be exact...)");
        return;
    }
    if (device.Write(header) != DeviceResult::Ok) {
        ShowWarning("Problem with sound playback. (waveOutWrite to be exact...)");
        return;
    }
    ringIndex = (ringIndex + 1) % kRingSize;
}

void CSoundOutput::OnBufferDone(CWaveHeader* header)
{
    const auto ring = std::find_if(ringHeaders.begin(), ringHeaders.end(),
                                   [header](const CWaveHeader& h) { return &h == header; });
    if (ring != ringHeaders.end()) {
        if (device.Unprepare(*header) != DeviceResult::Ok)
            ShowWarning("Problem with sound playback. (waveOutUnprepareHeader to be exact...)");
        // Buffers return in queue order, so the slot at the ring index is the one
        // that has just come back.
        if (playing) {
            MixNext();
            if (playing) WriteNext();
        }
        return;
    }
    ReleaseAudition(header);
}

void CSoundOutput::ReleaseAudition(CWaveHeader* header)
{
    const auto it = std::find_if(auditions.begin(), auditions.end(),
                                 [header](const std::unique_ptr<CAudition>& a) { return &a->header == header; });
    if (it == auditions.end()) return; // not ours: nothing to release
    if (device.Unprepare(*header) != DeviceResult::Ok)
        ShowWarning("Problem with sound playback. (waveOutUnprepareHeader to be exact...)");
    if (it->get() == audition) audition = nullptr;
    auditions.erase(it);
}

void CSoundOutput::AddSource(int frames, CSoundSource* source)
{
    if (collecting) {
        collectedSources.push_back(source);
        ++collectedCount;
        if (bufferFrames == 0) bufferFrames = frames; // the first source sets the size
        return;
    }
    singleSource = source;
    StartStream(frames, 1, &singleSource, nullptr);
}

void CSoundOutput::BeginCollection()
{
    Stop();
    bufferFrames = 0;
    collecting = 1;
    collectedSources.clear();
    collectedSources.shrink_to_fit();
    collectedCount = 0;
}

void CSoundOutput::PlayCollection()
{
    collecting = 0;
    StartStream(bufferFrames, collectedCount, collectedSources.data(), nullptr);
}

void CSoundOutput::RenderCollection(std::unique_ptr<CSoundSink> sink)
{
    collecting = 0;
    StartStream(bufferFrames, collectedCount, collectedSources.data(), std::move(sink));
}

void CSoundOutput::StartStream(int frames, int count, CSoundSource** streamSources,
                               std::unique_ptr<CSoundSink> sink)
{
    CBusyCursor busy;
    Stop();
    // The buffers a stop hands back stay prepared until their notices have been
    // handled; a start before that is ignored and the next attempt succeeds.
    if (RingPrepared()) return; // the sink goes with this scope, closing its file
    // Without the device (minimised) a stream cannot be heard, but a render can
    // still be written.
    if (!sink && !deviceOpen) return;
    if (frames < 0) frames = 0;

    sources = streamSources;
    sourceCount = count;
    bufferFrames = frames;
    ringIndex = 0;
    playing = 1;
    for (int i = 0; i < kRingSize; ++i) {
        ringData[std::size_t(i)] = std::make_unique<std::int16_t[]>(std::size_t(frames) * 2);
        CWaveHeader& header = ringHeaders[std::size_t(i)];
        header = CWaveHeader{};
        header.data = ringData[std::size_t(i)].get();
        header.bufferLength = std::uint32_t(frames) * 4;
    }

    if (!sink) {
        for (int i = 0; i < kRingSize; ++i) {
            if (playing) MixNext();
            if (playing) WriteNext();
        }
        return;
    }
    for (;;) {
        MixNext();
        if (!playing) break;
        sink->WriteFrames(bufferFrames, ringData[std::size_t(ringIndex)].get());
        ringIndex = (ringIndex + 1) % kRingSize;
    }
    sink.reset();
}

void CSoundOutput::MixNext()
{
    playing = 1;
    const std::size_t samples = std::size_t(bufferFrames) * 2;
    if (accumulator.size() != samples) {
        try {
            std::vector<std::int32_t>().swap(accumulator);
            accumulator.resize(samples);
        } catch (const std::bad_alloc&) {
            ShowFatalError("Out of memory in a critical state.");
        }
    }
    std::int16_t* target = ringData[std::size_t(ringIndex)].get();
    std::int32_t* acc = accumulator.data();
    std::fill(acc, acc + samples, 0);
    playing = 0;
    for (int s = 0; s < sourceCount; ++s) {
        const std::int16_t* frames = nullptr;
        if (sources[s]->NextBuffer(frames)) playing = 1;
        // Finished sources hand back silence; adding it changes nothing.
        if (!frames) continue;
        for (std::size_t i = 0; i < samples; ++i) acc[i] += frames[i];
    }
    const int shift = AmplificationShift(amplification, sourceCount);
    for (std::size_t i = 0; i < samples; ++i) target[i] = std::int16_t(acc[i] >> shift);
}

void CSoundOutput::ReleaseDevice()
{
    Stop();
    if (!deviceOpen) return;
    deviceOpen = false;
    if (device.Close() != DeviceResult::Ok)
        ShowFatalError("There was a problem as Tamborillo tried to release its hold on the sound device.");
}

bool CSoundOutput::RegainDevice()
{
    if (deviceOpen) return true;
    return OpenDevice() == DeviceResult::Ok;
}
