// SPDX-License-Identifier: MIT
#include "platform/settings.h"

#include <charconv>

// Keeps settings as text in a map keyed by section and entry, and turns the amplification entries
// into checked whole numbers on the way out. Reading amplification works on whichever store it is
// handed, so a stored text passes through the same check whether it comes from memory or from
// elsewhere. Writing does no checking.
std::optional<std::string> CMemorySettings::Read(const std::string& section, const std::string& entry) const
{
    const auto it = values.find({section, entry});
    if (it == values.end()) return std::nullopt;
    return it->second;
}

void CMemorySettings::Write(const std::string& section, const std::string& entry, const std::string& value)
{
    values[{section, entry}] = value;
}

namespace {

// Spaces and tabs around the number are tolerated: " 3 " reads as 3.
std::int32_t ReadChecked(const CSettingsStore& store, const char* entry, std::int32_t low, std::int32_t high,
                         std::int32_t fallback)
{
    const auto text = store.Read(kAmplificationSection, entry);
    if (!text) return fallback;
    std::size_t begin = text->find_first_not_of(" \t");
    std::size_t end = text->find_last_not_of(" \t\r\n");
    if (begin == std::string::npos) return fallback;
    std::int32_t value = 0;
    const char* first = text->data() + begin;
    const char* last = text->data() + end + 1;
    const auto [ptr, ec] = std::from_chars(first, last, value);
    // A number too large for 32 bits sets ec, and trailing text such as the x in "3x" leaves ptr
    // short of last; both give the fallback.
    if (ec != std::errc() || ptr != last || value < low || value > high) return fallback;
    return value;
}

} // namespace

CAmplification ReadAmplification(const CSettingsStore& store)
{
    const CAmplification defaults;
    CAmplification result;
    // Each entry falls back on its own, so a Level of 9 becomes 2 while a valid Manual is kept.
    result.manual = ReadChecked(store, kManualEntry, 0, 1, defaults.manual);
    result.level = ReadChecked(store, kLevelEntry, 0, 4, defaults.level);
    return result;
}

void WriteAmplification(CSettingsStore& store, const CAmplification& amplification)
{
    store.Write(kAmplificationSection, kManualEntry, std::to_string(amplification.manual));
    store.Write(kAmplificationSection, kLevelEntry, std::to_string(amplification.level));
}
