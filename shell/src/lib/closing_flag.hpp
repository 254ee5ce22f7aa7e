// Set once when a window is destroyed, never reset; a watcher's pause ends early when it is set.
#pragma once
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>

namespace wayfold::shell {

class ClosingFlag {
public:
    void set() {
        {
            std::lock_guard guard(lock_);
            set_ = true;
        }
        changed_.notify_all();
    }
    bool is_set() const { return set_; }
    // Pauses for the duration or until the flag is set; true when it is set.
    bool wait_for(std::chrono::milliseconds duration) {
        std::unique_lock guard(lock_);
        return changed_.wait_for(guard, duration, [this] { return set_.load(); });
    }

private:
    std::atomic<bool> set_ = false;
    std::mutex lock_;
    std::condition_variable changed_;
};

}  // namespace wayfold::shell
