// SPDX-License-Identifier: MIT
#include "platform/display_scale.h"

#include <charconv>
#include <cstdint>

namespace {

// The share of the available screen a window may take by default.
constexpr std::int64_t kScreenPercent = 70;

} // namespace

std::optional<int> ParseDisplayScale(const std::optional<std::string>& value)
{
    if (!value) return std::nullopt;
    int factor = 0;
    const char* first = value->data();
    const char* last = first + value->size();
    const auto [end, error] = std::from_chars(first, last, factor);
    // The end check refuses trailing text: "2.5" parses as 2 but stops at the dot. An empty string
    // or a leading space or plus sign already fails in from_chars.
    if (error != std::errc() || end != last || factor < 1 || factor > kMaxDisplayScale) return std::nullopt;
    return factor;
}

int ChooseScale(const std::optional<std::string>& stored, const std::function<CScreenArea()>& availableScreen,
                int windowWidth, int windowHeight)
{
    if (const std::optional<int> fixed = ParseDisplayScale(stored)) return *fixed;
    const CScreenArea area = availableScreen();
    return FittingScale(area.width, area.height, windowWidth, windowHeight);
}

int FittingScale(int availableWidth, int availableHeight, int windowWidth, int windowHeight)
{
    // Counting down makes the first fit the largest. A 640x360 window on 1920x1080 fails at 3
    // (192000 > 134400) and fits at 2 (128000 <= 134400, 72000 <= 75600).
    for (int factor = kMaxDisplayScale; factor > 1; --factor)
        if (std::int64_t(windowWidth) * factor * 100 <= availableWidth * kScreenPercent &&
            std::int64_t(windowHeight) * factor * 100 <= availableHeight * kScreenPercent)
            return factor;
    // Factor 1 is never tested, so a window too big for the share, or an area of zero size, still
    // gets it.
    return 1;
}
