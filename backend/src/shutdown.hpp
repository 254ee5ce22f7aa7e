// The process's orderly end. Once it is requested, a copy stops at its next chunk and removes its
// unfinished destination, and the process waits for such work before it exits.
#pragma once
#include <atomic>
#include <memory>
#include <stdexcept>

namespace wayfold {

class Shutdown {
public:
    void request() { requested_.store(true, std::memory_order_relaxed); }
    bool requested() const { return requested_.load(std::memory_order_relaxed); }

    // Held by work that must end before the process does; released when the last copy goes.
    std::shared_ptr<void> hold() {
        holds_.fetch_add(1, std::memory_order_relaxed);
        return {nullptr, [this](void*) { holds_.fetch_sub(1, std::memory_order_release); }};
    }
    bool idle() const { return holds_.load(std::memory_order_acquire) == 0; }

private:
    std::atomic<bool> requested_{false};
    std::atomic<int> holds_{0};
};

// Work given up because the process is ending.
class ShutdownError : public std::runtime_error {
public:
    ShutdownError() : std::runtime_error("Stopped: the backend is shutting down") {}
};

}  // namespace wayfold
