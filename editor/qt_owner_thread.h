// SPDX-License-Identifier: MIT
#pragma once

#include <functional>

#include <QObject>

#include "sound/sound_output.h"

// The editor's owner thread for the engine: the GUI thread's event loop. A task
// posted from any thread (the sound device's notice thread) runs later as a
// queued call on the thread of the context object, also inside the nested loop
// of a modal box, so playback goes on while one is open. Never post from the
// audio thread: posting allocates.
class CQtOwnerThread {
public:
    explicit CQtOwnerThread(QObject& owner) : context(owner) {}

    void Post(std::function<void()> task);
    // The engine's way of reaching this thread.
    CSoundOutput::OwnerPost Poster();
    // From now on every task is dropped when its turn comes: after a fatal
    // report nothing of the engine may run on data that is in doubt. GUI thread only.
    void Block() { blocked = true; }

private:
    QObject& context;
    bool blocked = false; // read and written on the GUI thread only
};
