// A stand-in for the backend inside the test's own process: listens on 127.0.0.1 at a port of its
// own, reads each request with Beast and sends back the text that the test's function gives for it,
// then closes the connection. Nothing for an answer keeps the connection open without a word, as a
// hung backend would, until the stand-in ends.
#pragma once
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http/read.hpp>
#include <boost/beast/http/string_body.hpp>

#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace wayfold::shell::testing {

// An answer with its length, as our backend sends its short answers.
inline std::string whole_answer(int status, std::string_view body) {
    return "HTTP/1.1 " + std::to_string(status) +
           " Status\r\nContent-Type: application/json\r\nContent-Length: " + std::to_string(body.size()) +
           "\r\nConnection: close\r\n\r\n" + std::string(body);
}

// The same answer in chunks of a few bytes each.
inline std::string chunked_answer(int status, std::string_view body) {
    std::string text = "HTTP/1.1 " + std::to_string(status) +
                       " Status\r\nContent-Type: application/json\r\nTransfer-Encoding: chunked\r\n"
                       "Connection: close\r\n\r\n";
    for (std::size_t at = 0; at < body.size(); at += 5) {
        const auto piece = body.substr(at, 5);
        std::ostringstream size;
        size << std::hex << piece.size();
        text += size.str() + "\r\n" + std::string(piece) + "\r\n";
    }
    return text + "0\r\n\r\n";
}

class LoopbackBackend {
public:
    struct Request {
        std::string line;  // "GET /api/queue/batch?items=false"
        std::string body;
    };
    using Answerer = std::function<std::optional<std::string>(const Request&)>;

    explicit LoopbackBackend(Answerer answerer) : answerer_(std::move(answerer)) {
        accept();
        thread_ = std::thread([this] { context_.run(); });
    }
    ~LoopbackBackend() {
        context_.stop();
        thread_.join();
    }
    LoopbackBackend(const LoopbackBackend&) = delete;
    LoopbackBackend& operator=(const LoopbackBackend&) = delete;

    std::uint16_t port() const { return acceptor_.local_endpoint().port(); }

    // "GET /api/queue/batch?items=false", "POST /api/queue/stop {"when":"now"}": what came, in order.
    std::vector<std::string> requests() const {
        std::lock_guard guard(lock_);
        return requests_;
    }

private:
    using tcp = boost::asio::ip::tcp;
    struct Connection {
        explicit Connection(tcp::socket socket) : socket(std::move(socket)) {}
        tcp::socket socket;
        boost::beast::flat_buffer buffer;
        boost::beast::http::request<boost::beast::http::string_body> request;
        std::string answer;
    };

    void accept() {
        acceptor_.async_accept([this](boost::system::error_code error, tcp::socket socket) {
            if (error) return;
            auto& connection = connections_.emplace_back(std::move(socket));
            boost::beast::http::async_read(connection.socket, connection.buffer, connection.request,
                                           [this, &connection](boost::system::error_code error, std::size_t) {
                                               if (!error) answer(connection);
                                           });
            accept();
        });
    }

    void answer(Connection& connection) {
        Request request{
            std::string(connection.request.method_string()) + " " + std::string(connection.request.target()),
            connection.request.body()};
        {
            std::lock_guard guard(lock_);
            requests_.push_back(request.line + (request.body.empty() ? "" : " " + request.body));
        }
        const auto text = answerer_(request);
        if (!text) return;  // silent: the connection stays open until the stand-in ends
        connection.answer = *text;
        boost::asio::async_write(connection.socket, boost::asio::buffer(connection.answer),
                                 [&connection](boost::system::error_code, std::size_t) {
                                     boost::system::error_code ignored;
                                     connection.socket.shutdown(tcp::socket::shutdown_send, ignored);
                                 });
    }

    Answerer answerer_;
    boost::asio::io_context context_{1};
    tcp::acceptor acceptor_{context_, {boost::asio::ip::address_v4::loopback(), 0}};
    std::list<Connection> connections_;  // kept to the end: a few per test
    mutable std::mutex lock_;
    std::vector<std::string> requests_;
    std::thread thread_;
};

}  // namespace wayfold::shell::testing
