// How far long pixel work has come, and whether it should stop. The loops of the
// work report into it from the worker; the window that started the work reads it
// and asks it to stop. Work given none runs to the end unobserved.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstdint>

class WorkProgress {
public:
    // The share of the work done, 0 to 1000, or -1 while nothing says.
    int Permille() const { return permille_.load(std::memory_order_relaxed); }
    void Cancel() { cancelled_.store(true, std::memory_order_relaxed); }
    bool Cancelled() const { return cancelled_.load(std::memory_order_relaxed); }

    // The reports that follow fill the part [from, to] of the whole, in permille.
    void SetStage(int from, int to)
    {
        stageFrom_ = from;
        stageTo_ = to;
        permille_.store(from, std::memory_order_relaxed);
    }
    // done of total steps of the current stage; true when the work should stop.
    bool Report(std::int64_t done, std::int64_t total)
    {
        if (total > 0) {
            const std::int64_t share = std::clamp<std::int64_t>(done, 0, total) * (stageTo_ - stageFrom_) / total;
            permille_.store(stageFrom_ + int(share), std::memory_order_relaxed);
        }
        return Cancelled();
    }

private:
    std::atomic<int> permille_{-1};
    std::atomic<bool> cancelled_{false};
    // Set and read by the worker only.
    int stageFrom_ = 0;
    int stageTo_ = 1000;
};

// For loops whose progress is optional: true when the work should stop.
inline bool WorkStopped(WorkProgress* progress, std::int64_t done, std::int64_t total)
{
    return progress && progress->Report(done, total);
}
