// SPDX-License-Identifier: MIT
#include "model/retime_mode.h"

#include <string>

RetimeMode ReadRetimeMode(const CSettingsStore& store)
{
    // The store is a file the user may edit by hand: blanks around the value
    // count for nothing, as for the other entries.
    const auto text = store.Read(kRetimingSection, kKeepPitchEntry);
    if (!text) return RetimeMode::Classic;
    const std::size_t begin = text->find_first_not_of(" \t");
    const std::size_t end = text->find_last_not_of(" \t\r\n");
    const bool keep = begin != std::string::npos && text->substr(begin, end - begin + 1) == "1";
    return keep ? RetimeMode::KeepPitch : RetimeMode::Classic;
}

void WriteRetimeMode(CSettingsStore& store, RetimeMode mode)
{
    store.Write(kRetimingSection, kKeepPitchEntry, mode == RetimeMode::KeepPitch ? "1" : "0");
}

CRetimer RetimerFor(RetimeMode mode)
{
    return mode == RetimeMode::KeepPitch ? StretchKeepingPitch : RetimeFrames;
}
