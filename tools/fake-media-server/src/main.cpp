// wayfold-fake-servers: serves Radarr, Sonarr and Plex answers from a data folder on 127.0.0.1
// until interrupted. See README.md for the folder's format and the control endpoints.
#include "fake_media_server.hpp"

#include <boost/asio/io_context.hpp>
#include <boost/asio/signal_set.hpp>

#include <CLI/CLI.hpp>
#include <csignal>
#include <iostream>

// Turns the command line into one options object, builds the three services from it, prints where
// each can be reached, then blocks until a signal ends the wait. The server object lives only
// inside the try block, so it is destroyed on the way out, before main returns 0; a standard
// exception gives 1.
int main(int argc, char** argv) {
    wayfold::fake::FakeOptions options;
    CLI::App app{"Fake Radarr, Sonarr and Plex servers on 127.0.0.1, answering from a folder of recorded answers"};
    app.add_option("--data", options.data, "folder holding radarr/, sonarr/ and plex/ with their routes.json")
        ->required()
        ->check(CLI::ExistingDirectory);
    // Set before the options are added, because capture_default_str() copies the current value
    // into the help text.
    options.radarr_port = 7878;
    options.sonarr_port = 8989;
    options.plex_port = 32400;
    app.add_option("--radarr-port", options.radarr_port, "Radarr port (0: any free port)")->capture_default_str();
    app.add_option("--sonarr-port", options.sonarr_port, "Sonarr port (0: any free port)")->capture_default_str();
    app.add_option("--plex-port", options.plex_port, "Plex port (0: any free port)")->capture_default_str();
    app.add_option("--api-key", options.api_key, "X-Api-Key that Radarr and Sonarr accept")->capture_default_str();
    app.add_option("--plex-token", options.plex_token, "X-Plex-Token that Plex accepts")->capture_default_str();
    CLI11_PARSE(app, argc, argv);

    try {
        wayfold::fake::FakeMediaServer server(options);
        // Printed from the services, since an option of 0 does not tell which port was picked;
        // endl flushes each line for a reader on a pipe.
        for (auto* service : {&server.radarr(), &server.sonarr(), &server.plex()})
            std::cout << wayfold::fake::kind_name(service->kind()) << " " << service->base_url() << std::endl;

        boost::asio::io_context signals_io;
        boost::asio::signal_set signals(signals_io, SIGINT, SIGTERM);
        // The empty handler is enough: once this single wait completes, signals_io has no work
        // left and run() returns.
        signals.async_wait([](const boost::system::error_code&, int) {});
        signals_io.run();
    } catch (const std::exception& error) {
        std::cerr << "wayfold-fake-servers: " << error.what() << std::endl;
        return 1;
    }
    return 0;
}
