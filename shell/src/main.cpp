// The Wayfold desktop shell: one window on the backend it carries.
#include "backend_image.hpp"
#include "desktop.hpp"
#include "launcher.hpp"
#include "platform/files.hpp"

#include <exception>
#include <memory>
#include <string>

using namespace wayfold::shell;

int main() {
    try {
        const LaunchSettings launch{
            .backend_image = backend_image(),
            .backend_folder = platform::user_cache_folder() / "wayfold-backend",
        };
        // Both callbacks below hold a copy of this pointer inside the application, so the launcher
        // lives at least as long as they do.
        auto launcher = std::make_shared<Launcher>(launch);
        const auto app = build_application(ApplicationDefinition{
            .settings = wayfold_shell_settings(launch.port),
            .setup = [launcher](Application& app) { launcher->setup(app); },
            .on_window_event = [launcher](Application& app, Window& window,
                                          WindowEvent event) { launcher->on_window_event(app, window, event); },
        });
        // The workers use the application: they must be done before it goes.
        struct JoinWorkers {
            Launcher& launcher;
            // Declared after app, join_workers is destroyed before it, whether run returns or
            // throws, so the join still finds both launcher and application alive.
            ~JoinWorkers() { launcher.join_workers(); }
        } join_workers{*launcher};
        app->run();
    } catch (const std::exception& error) {
        // The try block's locals are gone before this message shows, so a throw out of run has
        // joined the workers already.
        report_fatal_error(std::string("Wayfold cannot start: ") + error.what());
        return 1;
    }
    return 0;
}
