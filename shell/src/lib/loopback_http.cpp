#include "loopback_http.hpp"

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

// Our backend's answers to these requests are small; a longer one is cut here.
constexpr size_t answer_limit = 64 * 1024;

// isdigit is undefined for negative values, which a plain char can hold, hence the cast.
bool is_digit(char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; }

// Header names ignore case, so a lowered copy is searched. The leading line break ties the match
// to the start of a header line.
bool chunked(std::string_view head) {
    std::string lower(head);
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return lower.find("\r\ntransfer-encoding: chunked") != std::string::npos;
}

std::optional<HttpAnswer> parse(const std::string& answer) {
    // "HTTP/1.1 204 No Content"
    if (answer.size() < 12 || !answer.starts_with("HTTP/1.") || answer[8] != ' ' || !is_digit(answer[9]) ||
        !is_digit(answer[10]) || !is_digit(answer[11]))
        return std::nullopt;
    // Three digits are proven at offsets 9 to 11, so stoi cannot throw; "HTTP/1.1 204 No Content"
    // gives 204.
    HttpAnswer parsed{.status = std::stoi(answer.substr(9, 3))};
    const auto head_end = answer.find("\r\n\r\n");
    // The slice keeps the line break that ends the last header. An answer without a blank line
    // still yields its status, with no body; a complete one without content yields an empty body.
    if (head_end == std::string::npos || chunked(std::string_view(answer).substr(0, head_end + 2))) return parsed;
    parsed.body = answer.substr(head_end + 4);
    return parsed;
}

}  // namespace

std::string loopback_request(std::string_view method, std::uint16_t port, std::string_view target,
                             std::string_view json_body) {
    std::string request = std::string(method) + " " + std::string(target) +
                          " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) +
                          "\r\nAccept: application/json\r\nConnection: close\r\n";
    if (!json_body.empty()) {
        request += "Content-Type: application/json\r\nContent-Length: " + std::to_string(json_body.size()) + "\r\n";
    }
    return request + "\r\n" + std::string(json_body);
}

std::optional<HttpAnswer> exchange_on_loopback(std::uint16_t port, const std::string& request,
                                               std::chrono::milliseconds time_limit) {
    asio::io_context context(1);
    tcp::socket socket(context);
    std::string answer;
    bool complete = false;
    const tcp::endpoint backend(asio::ip::address_v4::loopback(), port);
    socket.async_connect(backend, [&](boost::system::error_code error) {
        if (error) return;
        asio::async_write(socket, asio::buffer(request), [&](boost::system::error_code error, size_t) {
            if (error) return;
            asio::async_read(socket, asio::dynamic_buffer(answer, answer_limit),
                             [&](boost::system::error_code error, size_t) {
                                 // Reading to the end finishes with eof, not with success. An
                                 // answer cut at 65,536 bytes counts as complete too.
                                 complete = error == asio::error::eof || answer.size() == answer_limit;
                             });
        });
    });
    context.run_for(time_limit);
    if (!context.stopped()) {
        // Out of time: abandon the request and let its handlers finish.
        boost::system::error_code ignored;
        // Closing makes the pending operation finish with an error. The second run is needed
        // because the handlers refer to this function's locals, which must outlive them.
        socket.close(ignored);
        context.run();
    }
    if (!complete) return std::nullopt;
    return parse(answer);
}

}  // namespace wayfold::shell
