// SPDX-License-Identifier: MIT
#include "graphics/resources.h"

#include <vector>

namespace {

// Made on first use, so tables may register from their static initialisers in
// any order.
std::vector<std::span<const CResourceEntry>>& Tables()
{
    static std::vector<std::span<const CResourceEntry>> tables;
    return tables;
}

} // namespace

bool RegisterResources(std::span<const CResourceEntry> table)
{
    Tables().push_back(table);
    return true;
}

std::span<const std::uint8_t> FindResource(std::string_view name)
{
    for (const auto& table : Tables())
        for (const auto& entry : table)
            if (entry.name == name) return entry.bytes;
    return {};
}
