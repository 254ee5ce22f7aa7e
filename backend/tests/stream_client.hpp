// A raw client of an event stream (POST /api/queue/start, GET /api/queue/events), and the events
// as they go on the wire.
#pragma once
#include <boost/asio.hpp>
#include <boost/beast/http.hpp>

#include <string>
#include <string_view>

inline std::string event(const std::string& json) { return "data: " + json + "\n\n"; }

// A raw client for the stream: reads as much as it is told, can stop sending, and parses what
// arrived, including a stream that broke off before its last chunk.
class StreamClient {
public:
    // POST /api/queue/start with `body`.
    StreamClient(unsigned short port, const std::string& body) : StreamClient(port, "POST", "/api/queue/start", body) {}
    StreamClient(unsigned short port, std::string_view method, std::string_view target, const std::string& body = {})
        : socket_(io_) {
        socket_.connect({boost::asio::ip::make_address("127.0.0.1"), port});
        std::string request = std::string(method) + " " + std::string(target) +
                              " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) + "\r\n";
        if (!body.empty())
            request += "Content-Type: application/json\r\nContent-Length: " + std::to_string(body.size()) + "\r\n";
        request += "\r\n" + body;
        boost::asio::write(socket_, boost::asio::buffer(request));
    }
    void close() {
        boost::system::error_code ignored;
        socket_.close(ignored);
    }
    bool read_until(std::string_view text) {
        while (raw_.find(text) == std::string::npos)
            if (!read_some()) return false;
        return true;
    }
    void read_to_end() {
        while (read_some()) {
        }
    }
    void stop_sending() { socket_.shutdown(boost::asio::ip::tcp::socket::shutdown_send); }

    struct Received {
        unsigned status = 0;
        std::string content_type;
        std::string body;
        bool complete = false;  // the final chunk arrived
    };
    Received parse() const {
        boost::beast::http::response_parser<boost::beast::http::string_body> parser;
        parser.eager(true);
        boost::system::error_code ec;
        boost::asio::const_buffer rest(raw_.data(), raw_.size());
        while (rest.size() > 0 && !parser.is_done()) {
            const std::size_t used = parser.put(rest, ec);
            rest += used;
            if (ec || used == 0) break;
        }
        const auto& message = parser.get();
        return {message.result_int(), std::string(message[boost::beast::http::field::content_type]), message.body(),
                parser.is_done()};
    }

private:
    bool read_some() {
        char buffer[65536];
        boost::system::error_code ec;
        const std::size_t n = socket_.read_some(boost::asio::buffer(buffer), ec);
        raw_.append(buffer, n);
        return !ec;
    }

    boost::asio::io_context io_;
    boost::asio::ip::tcp::socket socket_;
    std::string raw_;
};
