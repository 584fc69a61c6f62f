// SPDX-License-Identifier: MIT
#pragma once

#include <functional>
#include <optional>
#include <string>

// The programs' windows are drawn at a whole factor, 1 to 4, so that their
// pixel art stays crisp. The editor and the launcher choose it by the same
// rule: the setting "Display"/"Scale" when it holds 1 to 4, else the largest
// factor at which the window fits in about 70 % of the available screen.
inline constexpr const char* kDisplaySection = "Display";
inline constexpr const char* kScaleEntry = "Scale";
constexpr int kMaxDisplayScale = 4;

// The factor a stored value fixes, or nothing for automatic (no value, "0",
// anything that is not a whole number from 1 to 4).
std::optional<int> ParseDisplayScale(const std::optional<std::string>& value);

// The largest factor (1 to 4, at least 1) at which a window of the given size
// fits into 70 % of the available area, both measured at factor 1.
int FittingScale(int availableWidth, int availableHeight, int windowWidth, int windowHeight);

// The available area of the screen, measured at factor 1.
struct CScreenArea {
    int width = 0;
    int height = 0;
};

// The factor of a window of the given size by the rule above: the stored
// value's when it fixes one, else the largest that fits the screen, which is
// measured (availableScreen called) only then.
int ChooseScale(const std::optional<std::string>& stored, const std::function<CScreenArea()>& availableScreen,
                int windowWidth, int windowHeight);
