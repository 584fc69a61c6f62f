// SPDX-License-Identifier: MIT
#include "platform/sound_device.h"

DeviceResult CSoundDevice::Prepare(CWaveHeader& header)
{
    if (!IsOpen()) return DeviceResult::InvalidHandle;
    header.flags |= kHeaderPrepared;
    return DeviceResult::Ok;
}

DeviceResult CSoundDevice::Unprepare(CWaveHeader& header)
{
    header.flags &= ~(kHeaderPrepared | kHeaderInQueue);
    return DeviceResult::Ok;
}
