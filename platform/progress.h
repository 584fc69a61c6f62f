// SPDX-License-Identifier: MIT
#pragma once

#include "platform/refusal.h"
#include "platform/texts.h"

// How far a long operation (converting a recording, re-timing a sample) has
// come, for the program to show, and the user's way to stop it. The operation
// reports the fraction done between its blocks of work; an answer of false
// asks it to stop: it removes what it was writing, leaves everything as it
// was before it began, and throws the cancelled refusal.
class CProgress {
public:
    virtual ~CProgress() = default;
    // done runs from 0 to 1. True: go on.
    virtual bool Report(double done) = 0;
};

[[noreturn]] inline void ThrowCancelled()
{
    throw CRefusal(kCancelledText, RefusalKind::Cancelled);
}

// Reports to progress, when there is one, and throws the cancelled refusal
// when the user asked to stop.
inline void ReportProgress(CProgress* progress, double done)
{
    if (progress && !progress->Report(done)) ThrowCancelled();
}
