// The desktop layer: the few window-system operations the launcher needs. One implementation
// per platform (GTK with WebKitGTK, Microsoft Edge's application mode on Windows) builds an Application; the launcher
// sees only this.
#pragma once
#include "state_store.hpp"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace wayfold::shell {

struct WindowSettings {
    std::string label;
    std::string title;
    int width = 800;
    int height = 600;
    bool visible = true;
    std::string url = "about:blank";
};

struct ShellSettings {
    std::string product_name;
    std::string version;
    std::string identifier;
    std::vector<WindowSettings> windows;
    // The backend the windows show, on loopback; 0 for none. Its pages alone may show
    // notifications, and a window asks it whether copies are in flight before it closes.
    std::uint16_t backend_port = 0;
};

enum class WindowEvent { shown, destroyed };

// A handle on a web-view window, usable from any thread. Operations are carried out on the
// user-interface thread later; on a window that is gone by then they do nothing.
class Window {
public:
    virtual ~Window() = default;
    virtual const std::string& label() const = 0;
    // Runs the script in the current document; the result is not waited for.
    virtual void evaluate_script(std::string script) = 0;
    virtual void show() = 0;
};

class Application {
public:
    virtual ~Application() = default;
    // Any thread. Nothing when no window has this label (any more).
    virtual std::shared_ptr<Window> find_window(std::string_view label) = 0;
    // Runs the setup step, then the event loop until the last window is gone.
    virtual void run() = 0;
    StateStore& state() { return state_; }

private:
    StateStore state_;
};

using SetupStep = std::function<void(Application&)>;
// Called on the user-interface thread for every event of every window.
using WindowEventListener = std::function<void(Application&, Window&, WindowEvent)>;

struct ApplicationDefinition {
    ShellSettings settings;
    SetupStep setup;
    WindowEventListener on_window_event;
};

// The platform's implementation. Throws std::runtime_error when the window system cannot be
// reached (no display).
std::unique_ptr<Application> build_application(ApplicationDefinition definition);

// Tells the user why the shell cannot go on, the platform's way: standard error, a message box.
void report_fatal_error(std::string_view message);

}  // namespace wayfold::shell
