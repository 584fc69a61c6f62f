// SPDX-License-Identifier: MIT
#include "platform/task_queue.h"

// The mutex guards both the deque and the woken flag; Post and Wake change them under it before
// notifying, so a waiting RunFor misses neither.
void CTaskQueue::Post(Task task)
{
    {
        std::lock_guard lock(mutex);
        tasks.push_back(std::move(task));
    }
    ready.notify_all();
}

int CTaskQueue::RunPending()
{
    int run = 0;
    for (;;) {
        Task task;
        {
            std::lock_guard lock(mutex);
            if (tasks.empty()) return run;
            task = std::move(tasks.front());
            tasks.pop_front();
        }
        // Runs with the mutex released, so a task may itself call Post without deadlock.
        task();
        ++run;
    }
}

int CTaskQueue::RunFor(std::chrono::milliseconds timeout)
{
    {
        std::unique_lock lock(mutex);
        ready.wait_for(lock, timeout, [this] { return !tasks.empty() || woken; });
        woken = false;
    }
    return RunPending();
}

void CTaskQueue::Wake()
{
    {
        std::lock_guard lock(mutex);
        woken = true;
    }
    ready.notify_all();
}
