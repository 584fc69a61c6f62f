// SPDX-License-Identifier: MIT
#include "startup/startup_marker.h"

#include <QFile>
#include <QStandardPaths>

// Finds the marker's path from Qt's runtime folder and hands that same path, encoded as file-name
// bytes, to the lock.
QString CStartUpMarker::Path()
{
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    return QFile::decodeName(StartUpMarkerPath(QFile::encodeName(folder).toStdString()).c_str());
}

CStartUpMarker::CStartUpMarker() : lock(QFile::encodeName(Path()).toStdString()) {}
