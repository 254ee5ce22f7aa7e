// The backend: logs to app.log beside the executable, serves the API and the frontend on
// 127.0.0.1 (--port, default 7842). WAYFOLD_CONFIG_DIR moves config.json and app.log to another
// folder (the demo keeps its own so); WAYFOLD_DEMO=1 tells the interface it shows the demo library.
#include "app/app.hpp"
#include "app/embedded_files.hpp"
#include "core/async.hpp"
#include "core/config.hpp"
#include "core/logging.hpp"
#include "core/platform/paths.hpp"
#include "core/platform/process.hpp"
#include "http/server.hpp"

#include <boost/asio.hpp>
#include <spdlog/spdlog.h>

#include <CLI/CLI.hpp>
#include <cstdio>
#include <cstdlib>
#include <iostream>

namespace fs = std::filesystem;
namespace asio = boost::asio;
using namespace wayfold;

namespace {

// Packaged: the frontend travels inside the executable. Otherwise a dist/ folder may lie in
// the executable folder (development).
std::optional<FrontendFiles> find_frontend(const fs::path& exe_folder) {
    const auto embedded = embedded_frontend();
    std::optional<FrontendFiles> files;
    if (!embedded.empty()) {
        files = FrontendFiles::from_memory(embedded);
    } else {
        std::error_code ec;
        const fs::path dist = exe_folder / "frontend" / "dist";
        if (!fs::is_directory(dist, ec)) return std::nullopt;
        files = FrontendFiles::from_folder(dist);
    }
    if (!files->has_assets()) throw std::runtime_error("The frontend has no assets folder (frontend/dist/assets)");
    return files;
}

// Stops the loop once the copies under way have stopped and closed their unfinished files.
asio::awaitable<void> stop_when_idle(asio::io_context& loop, const Shutdown& shutdown) {
    asio::steady_timer tick(loop);
    while (!shutdown.idle()) {
        tick.expires_after(std::chrono::milliseconds(10));
        co_await tick.async_wait(asio::use_awaitable);
    }
    loop.stop();
}

// The folder for config.json and app.log: the executable's, unless WAYFOLD_CONFIG_DIR names another.
fs::path config_folder(const fs::path& exe_folder) {
    const auto chosen = platform::environment("WAYFOLD_CONFIG_DIR");
    if (!chosen || chosen->empty()) return exe_folder;
    const fs::path folder = platform::utf8_path(*chosen);
    std::error_code ec;
    fs::create_directories(folder, ec);
    return fs::absolute(folder, ec);
}

bool demo_mode() { return platform::environment("WAYFOLD_DEMO") == "1"; }

}  // namespace

int main(int argc, char** argv) {
    const fs::path exe_folder = platform::executable_path().parent_path();
    const fs::path folder = config_folder(exe_folder);
    try {
        configure_logging(folder / "app.log");
    } catch (const std::exception& error) {
        std::fprintf(stderr, "Cannot open the log file %s: %s\n", platform::utf8_text(folder / "app.log").c_str(),
                     error.what());
        return 1;
    }
    logger("main")->info("Starting Wayfold backend");

    CLI::App cli{"Wayfold backend"};
    cli.allow_extras();
    int port = 7842;
    cli.add_option("--port", port, "TCP port on 127.0.0.1")->check(CLI::Range(0, 65535));
    bool dev = false;
    cli.add_flag("--dev", dev, "Also serve the frontend's development server (http://localhost:5173)");
    try {
        cli.parse(argc, argv);
    } catch (const CLI::ParseError& error) {
        if (error.get_exit_code() == 0) return cli.exit(error);
        std::cerr << cli.help() << "error: " << error.what() << "\n";
        return 2;
    }

    // Listening before the rest of the start-up: a client that comes meanwhile waits for its answer
    // rather than being refused and trying again later.
    asio::io_context loop(1);
    asio::ip::tcp::acceptor acceptor(loop);
    try {
        acceptor = http::bind_loopback(loop.get_executor(), static_cast<unsigned short>(port));
    } catch (const boost::system::system_error& error) {
        logger("main")->critical("Cannot listen on 127.0.0.1:{}: {}", port, error.code().message());
        return 1;
    }

    http::ServerLimits limits;
    limits.connections = http::connection_cap(platform::raise_open_file_limit());
    if (const std::size_t removed = remove_unfinished_saves(folder / "config.json"))
        logger("main")->info("Removed {} unfinished settings file(s) left by an interrupted save", removed);

    asio::thread_pool pool(4);
    asio::thread_pool copy_pool(2);
    AppContext context{std::make_shared<services::SettingsStore>(folder / "config.json"),
                       {},
                       pool.get_executor(),
                       copy_pool.get_executor()};
    context.demo = demo_mode();
    try {
        context.frontend = find_frontend(exe_folder);
    } catch (const std::exception& error) {
        logger("main")->critical("{}", error.what());
        return 1;
    }

    http::Application app(build_router(context), pool.get_executor());
    app.set_port(acceptor.local_endpoint().port());
    app.set_dev(dev);
    if (dev) logger("main")->warn("Development mode: requests from http://localhost:5173 are trusted");
    // Caught from before the first line that says we listen: a signal in between would otherwise end
    // the process at once, however idle.
    asio::signal_set signals(loop);
    for (const int signal : platform::stop_signals()) signals.add(signal);
    logger("main")->info("Listening on http://127.0.0.1:{}", app.port());
    spawn_detached(loop.get_executor(), http::serve(acceptor, app, limits), "Serving");
    signals.async_wait([&](const boost::system::error_code& ec, int signal) {
        if (ec) return;
        logger("main")->info("Shutting down (signal {})", signal);
        boost::system::error_code ignored;
        acceptor.close(ignored);
        context.shutdown->request();
        signals.async_wait([](const boost::system::error_code& again, int second) {
            if (!again) std::_Exit(128 + second);  // a second signal ends at once
        });
        spawn_detached(loop.get_executor(), stop_when_idle(loop, *context.shutdown), "Shutting down");
    });
    loop.run();
    // A blocking handler under way (a settings save) finishes here; its answer is not sent.
    pool.join();
    copy_pool.join();
    logger("main")->info("Stopped");
    spdlog::shutdown();
    return 0;
}
