// SPDX-License-Identifier: MIT
#pragma once

#include <ostream>

#include <nlohmann/json.hpp>

// Writes a JSON value and a line break, indented two blanks a level, except
// that an array of plain values (a pattern's beats, a grid's marks, a list
// of onsets) stays on one line: what the tool prints is read and edited by
// hand.
void PrintJson(std::ostream& out, const nlohmann::ordered_json& json);
