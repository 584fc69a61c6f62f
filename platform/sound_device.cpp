// SPDX-License-Identifier: MIT
#include "platform/sound_device.h"

// Default buffer bookkeeping for devices: preparing needs an open device, while unpreparing only
// clears flags, open or not.
DeviceResult CSoundDevice::Prepare(CWaveHeader& header)
{
    if (!IsOpen()) return DeviceResult::NotOpen;
    header.prepared = true;
    return DeviceResult::Ok;
}

DeviceResult CSoundDevice::Unprepare(CWaveHeader& header)
{
    header.prepared = false;
    header.queued = false;
    return DeviceResult::Ok;
}
