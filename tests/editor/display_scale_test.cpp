// SPDX-License-Identifier: MIT
// How the display scale is chosen before the application exists.
#include <optional>
#include <string>

#include <QSize>
#include <gtest/gtest.h>

#include "editor/display_scale.h"
#include "platform/display_scale.h"
#include "platform/settings.h"

namespace {

TEST(DisplayScale, TheLargestFactorThatFitsSeventyPercentOfTheScreen)
{
    struct Case {
        QSize available;
        int expected;
    };
    // Seventy percent of the screen must hold the factor times 608 by 410. For 2606 x 1758 that is
    // 1824.2 x 1230.6, just enough for 3 x 608 = 1824 and 3 x 410 = 1230; one pixel less either
    // way gives 2. The result stays within 1 and 4, even for 0 x 0.
    const Case cases[] = {
        {{800, 600}, 1},   {{1366, 728}, 1},  {{1920, 1040}, 1}, {{1920, 1200}, 2}, {{2560, 1400}, 2},
        {{2606, 1758}, 3}, {{2605, 1758}, 2}, {{2606, 1757}, 2}, {{3840, 2120}, 3}, {{5120, 2800}, 4},
        {{7680, 4320}, 4}, {{400, 300}, 1},   {{0, 0}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.available.width()) + "x" + std::to_string(c.available.height()));
        EXPECT_EQ(FittingScale(c.available.width(), c.available.height(), 608, 410), c.expected);
    }
}

TEST(DisplayScale, OnlyAWholeFactorFromOneToFourFixesTheScale)
{
    struct Case {
        std::optional<std::string> stored;
        std::optional<int> expected;
    };
    // The whole text must be the number: "2x" and "1.5" are refused, not cut to 2 and 1.
    const Case cases[] = {
        {std::nullopt, std::nullopt},
        {"1", 1},
        {"2", 2},
        {"4", 4},
        {"0", std::nullopt},
        {"5", std::nullopt},
        {"-2", std::nullopt},
        {"1.5", std::nullopt},
        {"2x", std::nullopt},
        {"", std::nullopt},
        {"auto", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored.value_or("(none)"));
        EXPECT_EQ(ParseDisplayScale(c.stored), c.expected);
    }
}

} // namespace

namespace {

TEST(DisplayScale, TheUsersFactorWinsThenTheSettingThenTheScreen)
{
    // A factor inherited from the shell would win over the setting and spoil the first steps.
    qunsetenv("QT_SCALE_FACTOR");
    // Qt's own options are for the real application as much as for the probe.
    char name[] = "editor_tests", option[] = "-platform", platform[] = "offscreen",
         song[] = "song.Tamborillo";
    // The null pointer ends the array, as C++ has it for argv, and is not counted in argc.
    char* argv[] = {name, option, platform, song, nullptr};
    int argc = 4;
    CMemorySettings settings;

    settings.Write(kDisplaySection, kScaleEntry, "3");
    EXPECT_EQ(ChooseDisplayScale(argc, argv, settings), 3);
    EXPECT_EQ(qgetenv("QT_SCALE_FACTOR"), "3");
    ForgetDisplayScale();
    EXPECT_FALSE(qEnvironmentVariableIsSet("QT_SCALE_FACTOR"));

    // Automatic: the offscreen screen is small, so the factor is 1.
    settings.Write(kDisplaySection, kScaleEntry, "automatic");
    EXPECT_EQ(ChooseDisplayScale(argc, argv, settings), 1);
    ForgetDisplayScale();
    // Qt removes the options it recognises from the argc and argv it is given, so this checks that
    // the caller's own stay whole for the real application.
    ASSERT_EQ(argc, 4);
    EXPECT_STREQ(argv[1], "-platform");
    EXPECT_STREQ(argv[2], "offscreen");

    qputenv("QT_SCALE_FACTOR", "2");
    EXPECT_EQ(ChooseDisplayScale(argc, argv, settings), std::nullopt);
    ForgetDisplayScale();
    EXPECT_EQ(qgetenv("QT_SCALE_FACTOR"), "2") << "the user's own factor is left alone";
    // The environment belongs to the whole process, so later tests would see the factor.
    qunsetenv("QT_SCALE_FACTOR");
}

} // namespace
