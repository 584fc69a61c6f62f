// SPDX-License-Identifier: MIT
#pragma once

#include <QSettings>

#include "platform/settings.h"

// The editor's settings in QSettings under the names of platform/settings.h: the per-user
// registry key on Windows, an INI file in the user's config folder on Linux.
// Every write goes to disk at once, since a fatal report ends the process
// without running any destructor.
class CQtSettings : public CSettingsStore {
public:
    CQtSettings();

    std::optional<std::string> Read(const std::string& section, const std::string& entry) const override;
    void Write(const std::string& section, const std::string& entry, const std::string& value) override;

private:
    QSettings settings;
};
