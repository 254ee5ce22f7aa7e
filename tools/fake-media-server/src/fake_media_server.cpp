#include "fake_media_server.hpp"

#include <boost/asio/post.hpp>

namespace wayfold::fake {

FakeMediaServer::FakeMediaServer(FakeOptions options) : options_(std::move(options)) {
    const auto& data = options_.data;
    radarr_ = std::make_unique<FakeService>(io_, Kind::radarr, options_.api_key,
                                            load_routes(data / "radarr", Kind::radarr), options_.radarr_port);
    sonarr_ = std::make_unique<FakeService>(io_, Kind::sonarr, options_.api_key,
                                            load_routes(data / "sonarr", Kind::sonarr), options_.sonarr_port);
    plex_ = std::make_unique<FakeService>(io_, Kind::plex, options_.plex_token, load_routes(data / "plex", Kind::plex),
                                          options_.plex_port);
    for (FakeService* service : {radarr_.get(), sonarr_.get(), plex_.get()}) service->start();
    std::promise<void> ran;
    ran_ = ran.get_future();
    thread_ = std::thread([this, ran = std::move(ran)]() mutable {
        io_.run();
        ran.set_value();
    });
}

// The loop is left to run out of work once stop() has ended every session, not stopped: the
// io_context's end waits for every pending operation, and a send that was pending when the loop
// stopped (to a client that stopped reading a large answer) never ends under Wine.
FakeMediaServer::~FakeMediaServer() {
    boost::asio::post(io_, [this] {
        for (FakeService* service : {radarr_.get(), sonarr_.get(), plex_.get()}) service->stop();
    });
    if (ran_.wait_for(std::chrono::seconds(10)) == std::future_status::timeout) io_.stop();
    thread_.join();
}

}  // namespace wayfold::fake
