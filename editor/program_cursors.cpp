// SPDX-License-Identifier: MIT
#include "editor/program_cursors.h"

#include <QPixmap>

#include "graphics/resources.h"

QCursor ProgramCursor(std::string_view name)
{
    QPixmap pixmap;
    const auto bytes = FindResource(name);
    // A program file without the picture still drags, with the arrow.
    if (!pixmap.loadFromData(bytes.data(), uint(bytes.size()), "PNG")) return QCursor(Qt::ArrowCursor);
    return QCursor(pixmap, kCursorHotSpotX, kCursorHotSpotY);
}
