// The desktop layer in memory: records what the launcher asks of its windows. destroy() plays
// the window system: it runs the listener on the caller's thread, as the user-interface thread.
#pragma once
#include "desktop.hpp"

#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>

namespace wayfold::shell::testing {

// Windows are kept by label in windows_, which lock_ guards because the launcher's workers and the
// test's thread both use it. Changes made through a window go through update(), which wakes
// wait_until_shown(). Asking seen(), destroy() or wait_until_shown() for a label missing from the
// settings throws std::out_of_range.
class MemoryDesktop final : public Application {
public:
    struct Seen {
        std::vector<std::string> scripts;
        bool shown = false;
        bool alive = true;
    };

    // Creates the entries for all windows up front; nothing adds a label later.
    explicit MemoryDesktop(ApplicationDefinition definition) : definition_(std::move(definition)) {
        for (const auto& settings : definition_.settings.windows) windows_[settings.label].shown = settings.visible;
    }

    // Makes a new handle on each call, and null for an unknown or destroyed window. A handle
    // refers back to this desktop, so it must not outlive it.
    std::shared_ptr<Window> find_window(std::string_view label) override {
        std::lock_guard guard(lock_);
        const auto found = windows_.find(std::string(label));
        if (found == windows_.end() || !found->second.alive) return nullptr;
        return std::make_shared<MemoryWindow>(*this, std::string(label));
    }

    // There is no event loop: setup runs on the caller's thread, and run() returns with it.
    void run() override { definition_.setup(*this); }

    // The window is marked as gone first, so the listener and the workers no longer find it. The
    // lock is released before the listener runs, because find_window() takes the same mutex, and
    // locking that twice on one thread is not allowed.
    void destroy(const std::string& label) {
        {
            std::lock_guard guard(lock_);
            windows_.at(label).alive = false;
        }
        MemoryWindow window(*this, label);
        definition_.on_window_event(*this, window, WindowEvent::destroyed);
    }

    // Returns a copy, so a test can look at it while workers go on changing the window.
    Seen seen(const std::string& label) {
        std::lock_guard guard(lock_);
        return windows_.at(label);
    }

    bool wait_until_shown(const std::string& label, std::chrono::milliseconds timeout) {
        std::unique_lock guard(lock_);
        // The condition is checked before the first wait, so a show() that came earlier is not
        // missed. False means that the time ran out.
        return changed_.wait_for(guard, timeout, [&] { return windows_.at(label).shown; });
    }

private:
    class MemoryWindow final : public Window {
    public:
        MemoryWindow(MemoryDesktop& app, std::string label) : app_(app), label_(std::move(label)) {}
        const std::string& label() const override { return label_; }
        void evaluate_script(std::string script) override {
            app_.update(label_, [&](Seen& seen) { seen.scripts.push_back(std::move(script)); });
        }
        void show() override {
            app_.update(label_, [](Seen& seen) { seen.shown = true; });
        }

    private:
        MemoryDesktop& app_;
        std::string label_;
    };

    // What a real window system does with work for a window that is gone: nothing.
    template <class Change>
    void update(const std::string& label, Change change) {
        {
            std::lock_guard guard(lock_);
            auto& seen = windows_.at(label);
            if (!seen.alive) return;
            change(seen);
        }
        // Notified after the lock is released, so that a woken waiter can take it at once.
        changed_.notify_all();
    }

    ApplicationDefinition definition_;
    std::mutex lock_;
    std::condition_variable changed_;
    std::map<std::string, Seen> windows_;
};

}  // namespace wayfold::shell::testing
