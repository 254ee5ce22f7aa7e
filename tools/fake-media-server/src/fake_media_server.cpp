/*
 * Builds three loopback services on one io_context and runs them on a single thread, started last
 * so that a failed bind or route load throws before it exists.
 */
#include "fake_media_server.hpp"

#include <boost/asio/post.hpp>

namespace wayfold::fake {

FakeMediaServer::FakeMediaServer(FakeOptions options) : options_(std::move(options)) {
    const auto& data = options_.data;
    radarr_ = std::make_unique<FakeService>(io_, Kind::radarr, options_.api_key, load_routes(data / "radarr", Kind::radarr),
                                            options_.radarr_port);
    sonarr_ = std::make_unique<FakeService>(io_, Kind::sonarr, options_.api_key, load_routes(data / "sonarr", Kind::sonarr),
                                            options_.sonarr_port);
    plex_ = std::make_unique<FakeService>(io_, Kind::plex, options_.plex_token, load_routes(data / "plex", Kind::plex),
                                          options_.plex_port);
    for (FakeService* service : {radarr_.get(), sonarr_.get(), plex_.get()}) service->start();
    thread_ = std::thread([this] { io_.run(); });
}

FakeMediaServer::~FakeMediaServer() {
    // The acceptors are closed on the thread that uses them, and the join keeps the services alive
    // until that thread has left run().
    boost::asio::post(io_, [this] {
        for (FakeService* service : {radarr_.get(), sonarr_.get(), plex_.get()}) service->stop();
        io_.stop();
    });
    thread_.join();
}

}  // namespace wayfold::fake
