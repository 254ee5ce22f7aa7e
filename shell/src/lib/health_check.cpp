#include "health_check.hpp"

#include <boost/asio/connect.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/read.hpp>
#include <boost/asio/write.hpp>
#include <cctype>

namespace asio = boost::asio;
using asio::ip::tcp;

namespace wayfold::shell {

namespace {

// The answer is read to its end so that the server sees an orderly close; its body is ignored.
constexpr size_t answer_limit = 64 * 1024;

bool is_2xx(const std::string& answer) {
    // "HTTP/1.1 204 No Content"
    return answer.size() >= 12 && answer.starts_with("HTTP/1.") && answer[8] == ' ' && answer[9] == '2' &&
           std::isdigit(static_cast<unsigned char>(answer[10])) && std::isdigit(static_cast<unsigned char>(answer[11]));
}

}  // namespace

HealthCheck::HealthCheck(std::uint16_t port, std::chrono::milliseconds request_timeout)
    : port_(port),
      request_timeout_(request_timeout),
      request_("GET /api/health HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) +
               "\r\nAccept: application/json\r\nConnection: close\r\n\r\n") {}

bool HealthCheck::healthy() const {
    asio::io_context context(1);
    tcp::socket socket(context);
    std::string answer;
    bool complete = false;
    const tcp::endpoint backend(asio::ip::address_v4::loopback(), port_);
    socket.async_connect(backend, [&](boost::system::error_code error) {
        if (error) return;
        asio::async_write(socket, asio::buffer(request_), [&](boost::system::error_code error, size_t) {
            if (error) return;
            asio::async_read(socket, asio::dynamic_buffer(answer, answer_limit),
                             [&](boost::system::error_code error, size_t) {
                                 complete = error == asio::error::eof || answer.size() == answer_limit;
                             });
        });
    });
    context.run_for(request_timeout_);
    if (!context.stopped()) {
        // Out of time: abandon the request and let its handlers finish.
        boost::system::error_code ignored;
        socket.close(ignored);
        context.run();
    }
    return complete && is_2xx(answer);
}

}  // namespace wayfold::shell
