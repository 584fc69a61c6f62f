// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>

// The names under which the editor and the launcher keep their settings: the
// maker's and the program's (on Linux the file fennowick/Tamborillo.conf).
inline constexpr const char* kSettingsOrganisation = "fennowick";
inline constexpr const char* kSettingsApplication = "Tamborillo";

// The desktop entry both programs' windows belong to (Wayland's app id) and
// the class of their X11 WM_CLASS, which the entry names as StartupWMClass:
// docks match the title and the editor's window to the entry and its icon by
// these.
inline constexpr const char* kDesktopEntryName = "tamborillo";
inline constexpr const char* kWindowClass = "Tamborillo";

// The per-user settings of the programs, by section and entry. The editor's store
// is a file the user can edit by hand, so every value read is checked.
class CSettingsStore {
public:
    virtual ~CSettingsStore() = default;
    virtual std::optional<std::string> Read(const std::string& section, const std::string& entry) const = 0;
    virtual void Write(const std::string& section, const std::string& entry, const std::string& value) = 0;
};

// A store that lives only in memory: tests, and programs that keep no settings.
class CMemorySettings : public CSettingsStore {
public:
    std::optional<std::string> Read(const std::string& section, const std::string& entry) const override;
    void Write(const std::string& section, const std::string& entry, const std::string& value) override;

private:
    std::map<std::pair<std::string, std::string>, std::string> values;
};

// How mixed sound is scaled down. The engine reads these fields each time it
// prepares an audition or mixes a buffer, so a change is heard from the next one.
struct CAmplification {
    std::int32_t manual = 0; // 1: shift by level; 0: shift by the number of sources
    std::int32_t level = 2;  // a right shift; the editor offers 0 (very loud) to 4 (very quiet)
};

inline constexpr const char* kAmplificationSection = "Amplification";
inline constexpr const char* kManualEntry = "Manual";
inline constexpr const char* kLevelEntry = "Level";

// Missing entries, and values the editor never writes (a "Manual" other than 0 or
// 1, a "Level" outside 0..4, anything that is not a whole number), give the
// defaults: automatic, level 2.
CAmplification ReadAmplification(const CSettingsStore& store);
void WriteAmplification(CSettingsStore& store, const CAmplification& amplification);
