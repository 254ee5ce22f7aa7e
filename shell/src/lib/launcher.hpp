// The shell's logic: writes the carried backend out, starts it, watches it come up, points the
// window at it or shows why it failed, and ends it when the window goes.
#pragma once
#include "closing_flag.hpp"
#include "desktop.hpp"
#include "platform/process.hpp"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <thread>
#include <vector>

namespace wayfold::shell {

inline constexpr std::string_view main_window = "main";
inline constexpr std::uint16_t default_backend_port = 7842;

struct LaunchSettings {
    std::span<const std::byte> backend_image;
    std::filesystem::path backend_folder;
#ifdef _WIN32
    std::string backend_file_name = "backend.exe";
#else
    std::string backend_file_name = "backend";
#endif
    std::uint16_t port = default_backend_port;
    std::chrono::milliseconds request_timeout{1000};
    std::chrono::milliseconds pause{200};
    std::chrono::milliseconds time_limit{10000};

    std::filesystem::path backend_file() const { return backend_folder / backend_file_name; }
};

// The backend started at start-up, if any; emptied when it is ended.
struct BackendProcess {
    std::mutex lock;
    std::optional<platform::ChildProcess> child;
};

ShellSettings wayfold_shell_settings(std::uint16_t backend_port = default_backend_port);

class Launcher {
public:
    explicit Launcher(LaunchSettings settings);
    Launcher(const Launcher&) = delete;
    Launcher& operator=(const Launcher&) = delete;
    ~Launcher();

    // The setup step: on the user-interface thread, once, before the event loop. Never waits
    // for the backend.
    void setup(Application& app);
    // Ends the backend when a window is destroyed.
    void on_window_event(Application& app, Window& window, WindowEvent event);
    // Waits for the worker threads; call before the application is destroyed.
    void join_workers();

private:
    void watch_start_up(Application& app, bool started, const std::string& launch_message);
    void start_worker(std::function<void()> work);

    LaunchSettings settings_;
    ClosingFlag closing_;
    std::mutex workers_lock_;
    std::vector<std::thread> workers_;
};

// Evaluates the failure page with the message in the main window and shows it.
void show_failure_page(Application& app, std::string_view message);

}  // namespace wayfold::shell
