// The listener and the per-connection session: read a request, hand it to the Application,
// write the answer (whole, or chunked as it is produced), keep the connection alive.
#pragma once
#include "http/application.hpp"

#include <boost/asio/awaitable.hpp>
#include <boost/asio/ip/tcp.hpp>

#include <cstddef>

namespace wayfold::http {

struct ServerLimits {
    std::size_t header_bytes = 16 * 1024;       // larger headers: 431
    std::size_t body_bytes = 16 * 1024 * 1024;  // larger bodies: 413
    std::chrono::seconds idle = std::chrono::seconds(120);
    // Open connections at most; past it the oldest idle one is closed, or accepting waits. Keep it
    // well under the limit of open files, which copies and outside servers need too.
    std::size_t connections = 256;
};

// The connection cap for a process allowed `open_files` descriptors.
std::size_t connection_cap(std::size_t open_files);

// Accepts connections on an already bound and listening acceptor until it is closed.
boost::asio::awaitable<void> serve(boost::asio::ip::tcp::acceptor& acceptor, const Application& app,
                                   ServerLimits limits = {});

// Binds 127.0.0.1:port (0 picks a free port); throws boost::system::system_error on failure.
boost::asio::ip::tcp::acceptor bind_loopback(const boost::asio::any_io_executor& executor, unsigned short port);

}  // namespace wayfold::http
