// SPDX-License-Identifier: MIT
// How PortAudio's failures become the engine's results, each of which has its
// own text for the user.
#include <gtest/gtest.h>
#include <portaudio.h>

#include "platform/portaudio_device.h"

namespace {

// Feeds PortAudio error codes from a table to DeviceResultOfPortAudioError and compares the
// results, with no device opened.
TEST(PortAudioErrors, EachErrorBecomesTheResultWhoseTextFitsIt)
{
    struct Case {
        PaError error;
        DeviceResult result;
    };
    // Several codes share a result: a wrong rate, sample format, channel count or host API mix is
    // BadFormat, and a missing device or host API is NoDevice. The last three have no closer
    // result and become Error.
    const Case cases[] = {
        {paNoError, DeviceResult::Ok},
        {paInsufficientMemory, DeviceResult::NoMemory},
        {paDeviceUnavailable, DeviceResult::DeviceBusy},
        {paInvalidSampleRate, DeviceResult::BadFormat},
        {paSampleFormatNotSupported, DeviceResult::BadFormat},
        {paInvalidChannelCount, DeviceResult::BadFormat},
        {paIncompatibleStreamHostApi, DeviceResult::BadFormat},
        {paInvalidDevice, DeviceResult::NoDevice},
        {paHostApiNotFound, DeviceResult::NoDevice},
        {paInvalidHostApi, DeviceResult::NoDevice},
        {paUnanticipatedHostError, DeviceResult::Error},
        {paInternalError, DeviceResult::Error},
        {paTimedOut, DeviceResult::Error},
    };
    for (const auto& c : cases) {
        // The rows carry no names, so PortAudio's own text tells which one failed.
        SCOPED_TRACE(Pa_GetErrorText(c.error));
        EXPECT_EQ(DeviceResultOfPortAudioError(c.error), c.result);
    }
}

} // namespace
