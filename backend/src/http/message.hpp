// The request and answer types every handler sees.
#pragma once
#include <boost/asio/awaitable.hpp>
#include <boost/beast/http.hpp>
#include <boost/describe.hpp>
#include <boost/json/value.hpp>

#include <array>
#include <atomic>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <variant>

namespace wayfold::http {

namespace bhttp = boost::beast::http;
using Request = bhttp::request<bhttp::string_body>;
using Response = bhttp::response<bhttp::string_body>;
using Verb = bhttp::verb;

// Where a streamed answer writes its pieces. send() completes once the piece is on the wire and
// answers false when the client has gone: the producer must then stop.
class StreamSink {
public:
    virtual ~StreamSink() = default;
    virtual boost::asio::awaitable<bool> send(std::string piece) = 0;
    virtual bool client_gone() const = 0;
};

// An answer written as it is produced, chunked. A producer that throws breaks the stream off
// without its terminating chunk, so the client sees it end abnormally.
struct StreamReply {
    std::string content_type;
    bhttp::fields headers;  // further headers, set by the application
    std::function<boost::asio::awaitable<void>(StreamSink&)> produce;
};

using Reply = std::variant<Response, StreamReply>;

// Set by the session once the client has closed its connection while its request is handled, so
// that long work on its behalf can stop; read from any thread.
using ClientGone = std::shared_ptr<const std::atomic<bool>>;

// The body of every error answer but the 422 that lists each mismatch.
struct HttpError {
    std::string detail;
    static constexpr std::array required_fields{std::string_view("detail")};
};
BOOST_DESCRIBE_STRUCT(HttpError, (), (detail))

Response json_response(const boost::json::value& body, unsigned status = 200);
Response error_response(unsigned status, const std::string& detail);
Response text_response(unsigned status, std::string body, std::string content_type = "text/plain; charset=utf-8");

}  // namespace wayfold::http
