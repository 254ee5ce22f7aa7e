// The whole request handling as one function from request to answer, testable without a socket:
// guards, cross-origin policy, routing, decoding errors and error mapping.
#pragma once
#include "http/message.hpp"
#include "http/router.hpp"

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>

#include <optional>

namespace wayfold::http {

class Application {
public:
    // Blocking handlers run on `pool`; everything else on the executor that awaits handle().
    Application(Router router, boost::asio::any_io_executor pool)
        : router_(std::move(router)), pool_(std::move(pool)) {}

    // The port that Host and Origin must name; set once the listener is bound.
    void set_port(unsigned short port) { port_ = port; }
    unsigned short port() const { return port_; }
    // Trust the frontend's development server (DEV_ORIGIN): only for a backend started for development.
    void set_dev(bool dev) { dev_ = dev; }

    // `gone` tells handlers when the client has left; without it they never learn.
    boost::asio::awaitable<Reply> handle(const Request& request, ClientGone gone = {}) const;

private:
    boost::asio::awaitable<Reply> route(const Request& request, std::optional<Target> target, ClientGone gone) const;

    Router router_;
    boost::asio::any_io_executor pool_;
    unsigned short port_ = 0;
    bool dev_ = false;
};

}  // namespace wayfold::http
