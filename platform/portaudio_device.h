// SPDX-License-Identifier: MIT
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <thread>

#include "platform/sound_device.h"
#include "platform/spsc_ring.h"

// The sound card through PortAudio. The stream runs from Open to Close and the
// callback writes silence while nothing is queued, so a new buffer is heard
// within the device latency. Submission and return cross between the owner and
// the audio thread through lock-free rings; a small notice thread hands each
// returned buffer to the notice target.
class CPortAudioDevice : public CSoundDevice {
public:
    // A program of our own owns its process and may quiet it: while the device
    // opens, standard error is silenced (the sound libraries' probes print there
    // with no hook) and JACK is told not to start a server. A library loaded
    // by another program must not touch the host's descriptors or environment:
    // it only quiets ALSA through ALSA's own error handler.
    enum class Process { Own, Host };

    explicit CPortAudioDevice(Process process = Process::Own);
    ~CPortAudioDevice() override;

    [[nodiscard]] DeviceResult Open(const CWaveFormat& format, BufferDoneTarget target,
                                    DeviceLostTarget lost = {}) override;
    [[nodiscard]] DeviceResult Close() override;
    bool IsOpen() const override { return stream != nullptr; }
    [[nodiscard]] DeviceResult Write(CWaveHeader& header) override;
    [[nodiscard]] DeviceResult Reset() override;

    struct CShared; // state the audio thread sees

private:
    DeviceResult OpenStream(const CWaveFormat& format);
    void NoticeLoop();

    Process process;
    void* stream = nullptr; // PaStream
    BufferDoneTarget target;
    DeviceLostTarget lostTarget;
    std::unique_ptr<CShared> shared;
    std::thread noticeThread;
    // Set by the notice thread once it has reported the device lost; read by
    // Close after that thread has been joined or while it cannot write it.
    std::atomic<bool> lostReported{false};
};

// The engine's result for a PortAudio error code (a PaError), so that each
// failure to open shows the right text.
DeviceResult DeviceResultOfPortAudioError(int error);
