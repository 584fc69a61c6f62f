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
    CPortAudioDevice();
    ~CPortAudioDevice() override;

    [[nodiscard]] DeviceResult Open(const CWaveFormat& format, BufferDoneTarget target) override;
    [[nodiscard]] DeviceResult Close() override;
    bool IsOpen() const override { return stream != nullptr; }
    [[nodiscard]] DeviceResult Write(CWaveHeader& header) override;
    [[nodiscard]] DeviceResult Reset() override;

    struct CShared; // state the audio thread sees

private:
    DeviceResult OpenStream(const CWaveFormat& format);
    void NoticeLoop();

    void* stream = nullptr; // PaStream
    BufferDoneTarget target;
    std::unique_ptr<CShared> shared;
    std::thread noticeThread;
};

// The engine's result for a PortAudio error code (a PaError), so that each
// failure to open shows the right text.
DeviceResult DeviceResultOfPortAudioError(int error);
