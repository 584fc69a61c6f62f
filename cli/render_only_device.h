// SPDX-License-Identifier: MIT
#pragma once

#include "platform/sound_device.h"

// The engine needs an open device even to render, and a render never queues a
// buffer; this one opens without touching the sound card, so rendering works on
// a machine without one (a build server, a session over ssh).
class CRenderOnlyDevice : public CSoundDevice {
public:
    [[nodiscard]] DeviceResult Open(const CWaveFormat&, BufferDoneTarget) override
    {
        open = true;
        return DeviceResult::Ok;
    }
    [[nodiscard]] DeviceResult Close() override
    {
        open = false;
        return DeviceResult::Ok;
    }
    bool IsOpen() const override { return open; }
    [[nodiscard]] DeviceResult Write(CWaveHeader&) override { return DeviceResult::Error; }
    [[nodiscard]] DeviceResult Reset() override { return DeviceResult::Ok; }

private:
    bool open = false;
};
