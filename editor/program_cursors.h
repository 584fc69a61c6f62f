// SPDX-License-Identifier: MIT
#pragma once

#include <string_view>

#include <QCursor>

// A cursor of the program's own, from its resources ("Cursor301": an arrow with
// a page marked with a minus, "Cursor303": with a plus), pointing from (5, 9).
QCursor ProgramCursor(std::string_view name);
