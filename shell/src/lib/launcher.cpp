/*
 * Describes the main window and runs the backend's life: write it out, start it, poll its health
 * on a worker thread, then navigate the window or show the failure page. The setup step and the
 * window event share the child process through the application's state. The closing flag links the
 * two threads: the destroyed event sets it, and the watcher tests it before it touches the window.
 * Workers keep references to the application and the launcher, so they must be joined before
 * either goes away.
 */
#include "launcher.hpp"

#include "health_check.hpp"
#include "launch_messages.hpp"
#include "platform/files.hpp"
#include "version.hpp"

#include <exception>
#include <utility>

namespace wayfold::shell {

// The main window starts hidden on a blank page; the launcher shows it after asking for the
// backend's page or the failure page.
ShellSettings wayfold_shell_settings(std::uint16_t backend_port) {
    return ShellSettings{
        .product_name = "Wayfold",
        .version = WAYFOLD_VERSION,
        .identifier = "com.wayfold.app",
        .windows = {WindowSettings{.label = std::string(main_window),
                                   .title = "Wayfold",
                                   .width = 1400,
                                   .height = 900,
                                   .visible = false,
                                   .url = "about:blank"}},
        .backend_port = backend_port,
    };
}

void show_failure_page(Application& app, std::string_view message) {
    const auto window = app.find_window(main_window);
    if (!window) return;
    window->evaluate_script(failure_page_script(message));
    window->show();
}

Launcher::Launcher(LaunchSettings settings) : settings_(std::move(settings)) {}

// Destroying a thread that is still joinable ends the program. After an earlier join the list is
// empty and this does nothing.
Launcher::~Launcher() { join_workers(); }

void Launcher::setup(Application& app) {
    if (const auto error = platform::write_private_executable(settings_.backend_folder, settings_.backend_file_name,
                                                              settings_.backend_image)) {
        // Without a child the record is still needed, because the destroyed event fetches it
        // unconditionally.
        app.state().manage<BackendProcess>();
        start_worker([&app, message = extraction_failed_message(error)] { show_failure_page(app, message); });
        return;
    }

    const auto backend_file = settings_.backend_file();
    // Must stay on the thread that runs the setup step: Linux ties the child's death signal to the
    // thread that started it, so starting it from a worker would end the backend when that worker
    // returned.
    auto [child, error] = platform::start_process(backend_file, {"--port", std::to_string(settings_.port)});
    const std::string launch_message = child ? std::string() : launch_failed_message(backend_file, error);
    const bool started = child.has_value();
    // No lock is taken here: the event loop has not begun, and the workers do not use this record.
    app.state().manage<BackendProcess>().child = child;
    start_worker([this, &app, started, launch_message] { watch_start_up(app, started, launch_message); });
}

void Launcher::watch_start_up(Application& app, bool started, const std::string& launch_message) {
    const auto window = app.find_window(main_window);
    if (!window) return;
    if (!started) {
        show_failure_page(app, launch_message);
        return;
    }

    bool healthy = false;
    try {
        const HealthCheck health(settings_.port, settings_.request_timeout);
        // The steady clock ignores changes of the system time. With the default 10 s limit, 1 s
        // request and 200 ms pause, the loop gives up after about 11.2 s at the latest.
        const auto start = std::chrono::steady_clock::now();
        // The time limit is tested between attempts only, so the wait may run one attempt and
        // one pause past it.
        while (std::chrono::steady_clock::now() - start < settings_.time_limit && !closing_.is_set()) {
            if ((healthy = health.healthy())) break;
            closing_.wait_for(settings_.pause);
        }
    } catch (const std::exception&) {
        healthy = false;  // the client could not be set up
    }

    // Closing outranks both results: the check may have failed only because the backend was ended
    // along with the window.
    if (closing_.is_set()) return;
    if (healthy) {
        window->evaluate_script(navigation_script(settings_.port));
        window->show();
    } else {
        show_failure_page(app, not_healthy_message(settings_.port));
    }
}

void Launcher::on_window_event(Application& app, Window&, WindowEvent event) {
    if (event != WindowEvent::destroyed) return;
    // First, so that a watcher still polling gives up instead of reporting the ended backend.
    closing_.set();
    auto& backend = app.state().get<BackendProcess>();
    std::lock_guard guard(backend.lock);
    // Emptying the record under the lock means a second destroyed event finds no child, and does
    // not signal an id that was already released.
    if (const auto child = std::exchange(backend.child, std::nullopt)) {
        // A backend that already ended cannot be terminated; it is still waited for.
        (void)platform::terminate_process(*child);
        (void)platform::wait_for_process(*child);
    }
}

void Launcher::start_worker(std::function<void()> work) {
    std::lock_guard guard(workers_lock_);
    workers_.emplace_back(std::move(work));
}

void Launcher::join_workers() {
    // The threads are moved out under the lock but joined outside it, so a worker that needs the
    // lock cannot block the join.
    std::vector<std::thread> workers;
    {
        std::lock_guard guard(workers_lock_);
        workers.swap(workers_);
    }
    for (auto& worker : workers) worker.join();
}

}  // namespace wayfold::shell
