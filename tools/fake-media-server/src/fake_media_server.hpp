// Radarr, Sonarr and Plex stand-ins on loopback, run on a thread of their own: for tests
// in-process, and for the wayfold-fake-servers executable.
#pragma once
#include "fake_service.hpp"

#include <boost/asio/io_context.hpp>

#include <filesystem>
#include <future>
#include <memory>
#include <string>
#include <thread>

namespace wayfold::fake {

struct FakeOptions {
    std::filesystem::path data;            // holds radarr/, sonarr/ and plex/, each with a routes.json
    std::string api_key = "fake-api-key";  // Radarr and Sonarr
    std::string plex_token = "fake-plex-token";
    unsigned short radarr_port = 0;  // 0 picks a free port
    unsigned short sonarr_port = 0;
    unsigned short plex_port = 0;
};

class FakeMediaServer {
public:
    // Binds the three ports and starts serving; throws when a port cannot be bound or the data
    // folder holds an unreadable route table.
    explicit FakeMediaServer(FakeOptions options);
    ~FakeMediaServer();
    FakeMediaServer(const FakeMediaServer&) = delete;
    FakeMediaServer& operator=(const FakeMediaServer&) = delete;

    FakeService& radarr() { return *radarr_; }
    FakeService& sonarr() { return *sonarr_; }
    FakeService& plex() { return *plex_; }
    const FakeOptions& options() const { return options_; }

private:
    FakeOptions options_;
    boost::asio::io_context io_{1};
    std::unique_ptr<FakeService> radarr_;
    std::unique_ptr<FakeService> sonarr_;
    std::unique_ptr<FakeService> plex_;
    std::thread thread_;
    std::future<void> ran_;  // ready once io_.run() has returned
};

}  // namespace wayfold::fake
