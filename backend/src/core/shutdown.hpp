// The process's orderly end. Once it is requested, a copy stops at its next chunk and closes its
// unfinished destination, kept for a resume, and the process waits for such work before it exits.
#pragma once
#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <vector>

namespace wayfold {

class Shutdown {
public:
    void request() {
        std::vector<std::function<void()>> stops;
        {
            std::lock_guard lock(mutex_);
            requested_.store(true, std::memory_order_relaxed);
            for (const auto& entry : stops_) stops.push_back(entry.second);
        }
        // Outside the lock: a stop may end the work, which then lets its hold go.
        for (const auto& stop : stops) stop();
    }
    bool requested() const { return requested_.load(std::memory_order_relaxed); }

    // Held by work that must end before the process does; released when the last copy goes.
    // `stop`, if given, runs once the end is requested (at once if it already was): it wakes
    // work that may be waiting on something other than its own next step.
    std::shared_ptr<void> hold(std::function<void()> stop = {}) {
        std::unique_lock lock(mutex_);
        holds_.fetch_add(1, std::memory_order_relaxed);
        const std::uint64_t id = next_id_++;
        if (stop && requested()) {
            lock.unlock();
            stop();
        } else if (stop) {
            stops_.emplace(id, std::move(stop));
        }
        return {nullptr, [this, id](void*) {
                    std::lock_guard release(mutex_);
                    stops_.erase(id);
                    holds_.fetch_sub(1, std::memory_order_release);
                }};
    }
    bool idle() const { return holds_.load(std::memory_order_acquire) == 0; }

private:
    std::atomic<bool> requested_{false};
    std::atomic<int> holds_{0};
    std::mutex mutex_;
    std::uint64_t next_id_ = 0;
    std::map<std::uint64_t, std::function<void()>> stops_;
};

// Work given up because the process is ending.
class ShutdownError : public std::runtime_error {
public:
    ShutdownError() : std::runtime_error("Stopped: the backend is shutting down") {}
};

}  // namespace wayfold
