// SPDX-License-Identifier: MIT
#pragma once

#include <stdexcept>
#include <string>

// A refusal the user is told about word for word: model operations throw it,
// command handlers show it with ShowWarning unchanged.
class CRefusal : public std::runtime_error {
public:
    explicit CRefusal(const std::string& text) : std::runtime_error(text) {}
};
