// SPDX-License-Identifier: MIT
#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>

// The owner thread's queue of work for programs without a window system's event
// loop (the command-line tool, the player library, tests of the real device).
// Any thread may post; the owner thread runs the tasks, one at a time, in order.
class CTaskQueue {
public:
    using Task = std::function<void()>;

    void Post(Task task);

    // Runs every task that is waiting now (and those they post), without waiting.
    // Returns the number run.
    int RunPending();

    // Waits up to timeout for a task, then runs what is waiting. Returns the
    // number run.
    int RunFor(std::chrono::milliseconds timeout);

    // Stops a RunFor that is waiting, from any thread.
    void Wake();

    // The function to hand to the engine as its way of reaching the owner thread.
    std::function<void(Task)> Poster()
    {
        return [this](Task task) { Post(std::move(task)); };
    }

private:
    std::mutex mutex;
    std::condition_variable ready;
    std::deque<Task> tasks;
    bool woken = false;
};
