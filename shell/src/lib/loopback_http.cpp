/*
 * Writes an HTTP request as text and exchanges it for one answer, blocking the calling thread.
 * Each exchange has its own context and socket; connecting, writing and reading form a chain of
 * handlers in which each step starts the next only if it succeeded.
 */
#include "loopback_http.hpp"

#include <boost/asio/connect.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http/read.hpp>
#include <boost/beast/http/string_body.hpp>

namespace asio = boost::asio;
namespace http = boost::beast::http;
using asio::ip::tcp;

namespace wayfold::shell {

namespace {

// Our backend's heads are a few lines.
constexpr std::uint32_t head_limit = 16 * 1024;

}  // namespace

std::string loopback_request(std::string_view method, std::uint16_t port, std::string_view target,
                             std::string_view json_body) {
    std::string request = std::string(method) + " " + std::string(target) +
                          " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) +
                          "\r\nAccept: application/json\r\nConnection: close\r\n";
    if (!json_body.empty()) {
        // The length counts the body's bytes: {"when":"now"} gives 14.
        request += "Content-Type: application/json\r\nContent-Length: " + std::to_string(json_body.size()) + "\r\n";
    }
    return request + "\r\n" + std::string(json_body);
}

std::optional<HttpAnswer> exchange_on_loopback(std::uint16_t port, const std::string& request,
                                               std::chrono::milliseconds time_limit, std::uint64_t body_limit) {
    asio::io_context context(1);
    tcp::socket socket(context);
    boost::beast::flat_buffer buffer;
    http::response_parser<http::string_body> parser;
    parser.header_limit(head_limit);
    parser.body_limit(body_limit);
    bool complete = false;
    const tcp::endpoint backend(asio::ip::address_v4::loopback(), port);
    // The handlers refer to this function's locals, so none may be left to run after it returns.
    socket.async_connect(backend, [&](boost::system::error_code error) {
        if (error) return;
        asio::async_write(socket, asio::buffer(request), [&](boost::system::error_code error, size_t) {
            if (error) return;
            http::async_read(socket, buffer, parser,
                             [&](boost::system::error_code error, size_t) { complete = !error; });
        });
    });
    // Returns early once the chain has ended, which leaves the context stopped; a context not
    // stopped means that the time ran out.
    context.run_for(time_limit);
    if (!context.stopped()) {
        // Out of time: abandon the request and let its handlers finish.
        boost::system::error_code ignored;
        // Pending operations now end with an error, so the run without a limit comes to an end.
        socket.close(ignored);
        context.run();
    }
    // Any complete answer counts, whatever its status; callers judge a 404 themselves.
    if (!complete) return std::nullopt;
    auto answer = parser.release();
    return HttpAnswer{.status = static_cast<int>(answer.result_int()), .body = std::move(answer.body())};
}

}  // namespace wayfold::shell
