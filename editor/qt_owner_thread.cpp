// SPDX-License-Identifier: MIT
#include "editor/qt_owner_thread.h"

#include <QMetaObject>

// The task is moved into a queued call on the context object, and blocked is read when that call
// runs, not when posted.
void CQtOwnerThread::Post(std::function<void()> task)
{
    QMetaObject::invokeMethod(
        &context,
        [this, task = std::move(task)] {
            if (!blocked) task();
        },
        Qt::QueuedConnection);
}

CSoundOutput::OwnerPost CQtOwnerThread::Poster()
{
    return [this](std::function<void()> task) { Post(std::move(task)); };
}
