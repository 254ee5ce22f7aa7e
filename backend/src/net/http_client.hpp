// The asynchronous HTTP/1.1 client through which every outside server is reached: a base URL
// (http, or https with the server's certificate checked), default headers on every request,
// time-outs per phase and for the whole transfer, no redirects followed, kept-alive connections
// reused until aclose().
#pragma once
#include "net/url.hpp"

#include <boost/asio/awaitable.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/http/fields.hpp>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace spdlog {
class logger;
}

namespace wayfold::net {

using Headers = std::vector<std::pair<std::string, std::string>>;
// Takes the pieces of an answer's body as they arrive.
using BodySink = std::function<void(std::string_view)>;

// The first three each bound one step of an exchange: connecting (name resolution included),
// writing the request, and each read of the answer, its headers also together. The rest bound the
// transfer, which a server that sends a byte now and then would otherwise keep open as long as
// it likes: after the headers, every `pace_window` must bring `pace_bytes` of the body at least,
// and the whole answer must be in within `answer` of the request being sent (enough for a GiB at
// little more than 1 Mbit/s). No request ever waits for a pooled connection (a busy client opens
// another), so there is no time-out for that.
struct Timeouts {
    std::chrono::milliseconds connect;
    std::chrono::milliseconds write;
    std::chrono::milliseconds read;
    std::chrono::milliseconds pace_window = std::chrono::seconds(30);
    std::uint64_t pace_bytes = 64 * 1024;
    std::chrono::milliseconds answer = std::chrono::hours(2);

    static constexpr Timeouts all(std::chrono::milliseconds each) { return {each, each, each}; }
};

// What an answer read whole can reasonably be: a status probe's, a list of tags or sections.
inline constexpr std::uint64_t PROBE_ANSWER_LIMIT = 64 * 1024;
inline constexpr std::uint64_t LIST_ANSWER_LIMIT = 16 * 1024 * 1024;
// What an answer given to a sink may be: it is never held, but an endless one must end. The
// second is a library section of a media server, which may list every item of a large library.
inline constexpr std::uint64_t STREAMED_ANSWER_LIMIT = std::uint64_t(1) << 30;
inline constexpr std::uint64_t SECTION_STREAM_LIMIT = std::uint64_t(4) << 30;

// How a server is reached: plain HTTP, or HTTPS with a certificate the user may have trusted.
struct Tls {
    bool https = false;
    std::string certificate_sha256;
};

struct ClientOptions {
    std::string base_url;
    Headers headers;  // sent on every request, also when a value is empty
    Timeouts timeouts = Timeouts::all(std::chrono::seconds(30));
    std::string logger_name = "http_client";
    std::string service;                                   // the server's name in failures ("Radarr")
    std::uint64_t streamed_limit = STREAMED_ANSWER_LIMIT;  // the most a body given to a sink may be
    // With an https base URL: the SHA-256 of a certificate accepted although it fails the check
    // (self-signed, a home CA's, for another name), because the user chose to trust it.
    std::string certificate_sha256;
};

// How a request takes the status of its answer: which statuses carry the document asked for,
// and what any other status means. Every request to an outside server is judged by one of these.
enum class StatusRule {
    success,     // 200-299 carry the document; any other status raises HttpStatusError
    ok_only,     // 200 alone carries it; any other status raises OutsideError with that status
    ok_or_none,  // 200 alone carries it; any other status means there is none
};
// Under every rule a redirect (300-399) raises RedirectError: the server answers elsewhere.

bool carries_document(StatusRule rule, unsigned status);

struct Response {
    unsigned status = 0;
    std::string reason;
    std::string method;
    std::string address;  // the URL asked for, for messages
    std::string service;  // as in ClientOptions
    boost::beast::http::fields headers;
    std::string body;

    // Whether the answer carries the document under `rule`: false only under ok_or_none, as the
    // other rules throw instead (and every rule for a redirect).
    bool judge(StatusRule rule) const;
    // Where a redirect points, without its query and user information (a token may be there),
    // cut short; empty when there is no Location or it is no URL.
    std::string redirect_location() const;
};

class HttpClient {
public:
    // Sends nothing; throws InvalidUrlError for a base URL that is not a valid http or https URL.
    explicit HttpClient(ClientOptions options);
    ~HttpClient();
    HttpClient(const HttpClient&) = delete;
    HttpClient& operator=(const HttpClient&) = delete;

    // One GET on the executor of the awaiting coroutine. Every answer is returned, whatever its
    // status (3xx included); transport failures, time-outs and broken answers throw HttpClientError.
    // With a sink, the body of an answer that `rule` takes as the document goes to it as it
    // arrives and Response::body stays empty, so that a large answer can be read without being
    // held whole; a sink that throws abandons the exchange and its connection.
    // A body held whole (every body without a sink, and any other body with one) larger than
    // `held_limit` breaks the exchange with ProtocolError: a hostile server cannot make us hold more.
    // So does a streamed body larger than the client's streamed_limit. `headers` are sent with
    // this request alone, after the client's own.
    boost::asio::awaitable<Response> get(std::string_view path, const Query& query = {}, BodySink sink = {},
                                         std::uint64_t held_limit = LIST_ANSWER_LIMIT,
                                         StatusRule rule = StatusRule::success, Headers headers = {});

    bool https() const { return base_.https(); }

    // Closes every kept connection; the client must not be used afterwards.
    boost::asio::awaitable<void> aclose();

private:
    struct Connection;
    void release();
    boost::asio::awaitable<std::unique_ptr<Connection>> connect(const std::string& address);
    // TLS over the connection; throws CertificateError for a certificate that fails the check.
    boost::asio::awaitable<void> handshake(Connection& connection);
    template <class Stream>
    boost::asio::awaitable<Response> exchange(Connection& connection, Stream& io, const std::string& target,
                                              const std::string& address, const Headers& headers, const BodySink& sink,
                                              StatusRule rule, std::uint64_t held_limit, bool& received_any);

    BaseUrl base_;
    Headers headers_;
    Timeouts timeouts_;
    std::string service_;
    std::uint64_t streamed_limit_;
    std::string pinned_;  // normalized, empty for none
    std::shared_ptr<spdlog::logger> log_;
    std::vector<std::unique_ptr<Connection>> idle_;
    bool closed_ = false;
};

}  // namespace wayfold::net
