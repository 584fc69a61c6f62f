// SPDX-License-Identifier: MIT
#include <cstdlib>
#include <optional>

#include <gtest/gtest.h>

#include "platform/settings.h"
#include "platform/sound_backends.h"

namespace {

// Each row stores raw text, reads it back through ReadAmplification and compares both numbers. The
// two entries are judged apart: in "manual out of range" the "2" falls back to 0 while the level
// "1" beside it is kept.
TEST(AmplificationSettings, ReadsCheckedValuesAndFallsBackToDefaults)
{
    struct Case {
        const char* name;
        // nullopt leaves the entry unwritten, unlike the row "empty", which writes an empty text;
        // both must end in the defaults, 0 and 2.
        std::optional<const char*> manual, level;
        std::int32_t expectManual, expectLevel;
    };
    // The rows pin the accepted ranges from both sides: level 4 is kept, while 5 and -1 become 2.
    // Blanks around a number are allowed, but "3 4" is refused as a whole and not read as 3.
    const Case cases[] = {
        {"nothing stored", std::nullopt, std::nullopt, 0, 2},
        {"manual very quiet", "1", "4", 1, 4},
        {"automatic very loud", "0", "0", 0, 0},
        {"blanks around", " 1 ", "3\r\n", 1, 3},
        {"manual out of range", "2", "1", 0, 1},
        {"negative level", "1", "-1", 1, 2},
        {"level too large", "1", "5", 1, 2},
        {"shift count the mixer must never see", "1", "40", 1, 2},
        {"not numbers", "yes", "loud", 0, 2},
        {"trailing garbage", "1x", "3 4", 0, 2},
        {"empty", "", "", 0, 2},
        {"overflow", "1", "99999999999999", 1, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new store for each row, or an entry the row leaves out would still hold the value of
        // the row before.
        CMemorySettings store;
        if (c.manual) store.Write("Amplification", "Manual", *c.manual);
        if (c.level) store.Write("Amplification", "Level", *c.level);
        const CAmplification amp = ReadAmplification(store);
        EXPECT_EQ(amp.manual, c.expectManual);
        EXPECT_EQ(amp.level, c.expectLevel);
    }
}

TEST(AmplificationSettings, WriteThenReadGivesTheSameValues)
{
    CMemorySettings store;
    WriteAmplification(store, {1, 3});
    // The stored text itself is checked before reading, so a writer and reader that merely agree
    // on some other form would still fail.
    EXPECT_EQ(store.Read("Amplification", "Manual"), "1");
    EXPECT_EQ(store.Read("Amplification", "Level"), "3");
    const CAmplification amp = ReadAmplification(store);
    EXPECT_EQ(amp.manual, 1);
    EXPECT_EQ(amp.level, 3);
}

} // namespace

namespace {

TEST(AudioChoice, IsReadCheckedAndTheEnvironmentHasTheLastWord)
{
    struct Case {
        std::optional<std::string> backend, device;
        // Null means that the variable is unset for this row.
        const char* environment;
        CAudioChoice expected;
    };
    const Case cases[] = {
        {std::nullopt, std::nullopt, nullptr, {}},
        {"jack", std::nullopt, nullptr, {CAudioBackend::Jack, ""}},
        {"pulse", "alsa_output.usb", nullptr, {CAudioBackend::Pulse, "alsa_output.usb"}},
        {"alsa", "hw:1", nullptr, {CAudioBackend::Alsa, "hw:1"}},
        {"auto", "hw:1", nullptr, {}},       // no system: no device either
        {"JACK", std::nullopt, nullptr, {}}, // not a name the programs write
        {"pulse", "sink", "jack", {CAudioBackend::Jack, ""}},
        {"pulse", "sink", "pulse", {CAudioBackend::Pulse, "sink"}},
        {"pulse", "sink", "oss", {CAudioBackend::Pulse, "sink"}}, // not a system: ignored
        {std::nullopt, std::nullopt, "alsa", {CAudioBackend::Alsa, ""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.backend.value_or("-") << " " << c.device.value_or("-") << " "
                                        << (c.environment ? c.environment : "-"));
        CMemorySettings store;
        if (c.backend) store.Write(kAudioSection, kBackendEntry, *c.backend);
        if (c.device) store.Write(kAudioSection, kDeviceEntry, *c.device);
        // The environment belongs to the whole process, so rows without a value clear it: one
        // inherited from the shell would otherwise decide the result.
        if (c.environment)
            setenv(kAudioEnvironment, c.environment, 1);
        else
            unsetenv(kAudioEnvironment);
        // Naming another system drops the stored device, which belonged to the old one: "pulse"
        // with "sink" under "jack" gives Jack and "". Naming the same system keeps "sink".
        EXPECT_EQ(WithEnvironment(ReadAudioChoice(store)), c.expected);
        unsetenv(kAudioEnvironment);
    }
    // What is written reads back.
    CMemorySettings store;
    // Both choices go through one store, so the second write must replace whatever the first one
    // left there.
    for (const CAudioChoice& choice : {CAudioChoice{}, CAudioChoice{CAudioBackend::Pulse, "x y"}}) {
        WriteAudioChoice(store, choice);
        EXPECT_EQ(ReadAudioChoice(store), choice);
    }
}

} // namespace
