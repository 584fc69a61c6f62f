// SPDX-License-Identifier: MIT
#pragma once

#include <QString>

#include "platform/startup_marker.h"

// The sign the editor waits on (see platform/startup_marker.h), in the user's
// runtime folder as Qt finds it, held from the making of this object until
// Release or its end.
class CStartUpMarker {
public:
    CStartUpMarker();

    void Release() { lock.Release(); }
    bool Held() const { return lock.Held(); }

    static QString Path();

private:
    CStartUpLock lock;
};
