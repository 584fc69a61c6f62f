// SPDX-License-Identifier: MIT
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/device_queue.h"
#include "platform/sound_device.h"

// The sound card through PortAudio, on ALSA. The stream runs from Open to Close
// and the callback writes silence while nothing is queued, so a new buffer is
// heard within the device latency. The buffers cross between the owner and the
// audio thread through the device queue.
class CPortAudioDevice : public CSoundDevice {
public:
    // In a process of our own, standard error is silenced while the device
    // opens and JACK is told not to start a server; in a host's, ALSA is only
    // quieted through its own error handler.
    using Process = CProcessKind;

    // device: an ALSA device's name as PortAudio lists it, or empty for the
    // default.
    explicit CPortAudioDevice(Process process = Process::Own, std::string device = {});
    ~CPortAudioDevice() override;

    [[nodiscard]] DeviceResult Open(const CWaveFormat& format, BufferDoneTarget target,
                                    DeviceLostTarget lost = {}) override;
    [[nodiscard]] DeviceResult Close() override;
    bool IsOpen() const override { return stream != nullptr; }
    [[nodiscard]] DeviceResult Write(CWaveHeader& header) override;
    [[nodiscard]] DeviceResult Reset() override;
    [[nodiscard]] DeviceResult Recall() override;
    bool StartVoice(const std::int16_t* frames, std::uint32_t frameCount, float gain) override;
    void StopVoices() override;
    std::uint32_t LatencyFrames() const override;
    std::uint32_t QueueAheadFrames() const override;

    struct CShared; // state the audio thread sees

private:
    void KeepRunning();
    DeviceResult OpenStream(const CWaveFormat& format);

    Process process;
    std::string deviceName;
    void* stream = nullptr; // PaStream
    std::unique_ptr<CShared> shared;
};

// The ALSA output devices PortAudio sees (name, description), default first.
// This is the survey that opening avoids: only asked for on purpose.
struct CAlsaOutput {
    std::string name, description;
};
std::vector<CAlsaOutput> ListAlsaOutputs(CProcessKind process);

// The engine's result for a PortAudio error code (a PaError), so that each
// failure to open shows the right text.
DeviceResult DeviceResultOfPortAudioError(int error);
