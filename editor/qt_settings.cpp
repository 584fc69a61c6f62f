// SPDX-License-Identifier: MIT
#include "editor/qt_settings.h"

#include <QString>

namespace {

QString Key(const std::string& section, const std::string& entry)
{
    return QString::fromStdString(section) + '/' + QString::fromStdString(entry);
}

} // namespace

CQtSettings::CQtSettings() : settings(kSettingsOrganisation, kSettingsApplication) {}

std::optional<std::string> CQtSettings::Read(const std::string& section, const std::string& entry) const
{
    const QString key = Key(section, entry);
    if (!settings.contains(key)) return std::nullopt;
    // A value the INI reader took as a list (a hand-edited "1, 2") reads as
    // empty text, which every reader treats as garbage.
    return settings.value(key).toString().toStdString();
}

void CQtSettings::Write(const std::string& section, const std::string& entry, const std::string& value)
{
    settings.setValue(Key(section, entry), QString::fromStdString(value));
    settings.sync();
}
