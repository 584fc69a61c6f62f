// SPDX-License-Identifier: MIT
#pragma once

#include "platform/app_services.h"

// Reports on standard error, for programs without windows. A question is asked
// only when standard input is a terminal; otherwise the answer is no, so that a
// script never confirms a destructive step by accident.
class CTerminalServices : public CAppServices {
public:
    void Warning(const char* caption, const char* text) override;
    void Fatal(const char* caption, const char* text) override;
    bool Confirm(const char* caption, const char* text) override;
};
