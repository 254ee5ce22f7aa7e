/*
 * Sends GET requests to one outside server over kept-alive connections and turns failures on the
 * wire into typed errors. get() takes an idle connection or has connect() open one (lookup, TCP,
 * then handshake() for https); exchange() writes the request and reads the answer, handing the
 * body to the caller's sink or keeping it in the Response. An AnswerClock works out the deadline
 * of each read. The idle list is the state that requests share. The status is not judged on the
 * way: that is left to Response::judge, once get() has named the service in the Response.
 */
#include "net/http_client.hpp"

#include "core/logging.hpp"
#include "core/text.hpp"
#include "net/errors.hpp"
#include "net/tls.hpp"

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl/host_name_verification.hpp>
#include <boost/asio/ssl/stream.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http.hpp>
#include <boost/url/parse.hpp>

#include <algorithm>
#include <openssl/ssl.h>
#include <optional>

namespace wayfold::net {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace bhttp = beast::http;
using tcp = asio::ip::tcp;
using boost::system::error_code;

namespace {

// Makes an awaited operation return its error_code in a tuple instead of throwing, so that each
// place can turn the code into an error with its own text.
constexpr auto nothrow = asio::as_tuple(asio::use_awaitable);

// Whole seconds are told as such: 120000 ms gives "120 s", while 1500 ms stays "1500 ms".
std::string duration_text(std::chrono::milliseconds duration) {
    const auto count = duration.count();
    return count % 1000 == 0 ? std::to_string(count / 1000) + " s" : std::to_string(count) + " ms";
}

// A line break inside a value would end the header early and start another. The explicit length 3
// is needed: without it the view would stop before the NUL and not search for it.
bool sendable(std::string_view value) {
    return value.find_first_of(std::string_view("\r\n\0", 3)) == std::string_view::npos;
}

// A name lookup that can be abandoned: the system resolver cannot be interrupted, so on time-out
// the lookup is left to finish in the background and its result dropped.
struct Lookup {
    // The resolver's handler and connect() each hold a share of this object, so a handler that
    // runs after connect() has given up still finds it alive.
    explicit Lookup(const asio::any_io_executor& executor) : resolver(executor), done_signal(executor) {}
    tcp::resolver resolver;
    // Used as an event: connect() waits on it until the deadline, and the handler cancels it to
    // end the wait early.
    asio::steady_timer done_signal;
    error_code ec;
    tcp::resolver::results_type results;
    bool done = false;
};

// The middle of a time-out text, between the duration and the server: "Timed out after 5 s
// connecting to ...".
std::string_view phase_doing(Phase phase) {
    switch (phase) {
        case Phase::connect: return "connecting to";
        case Phase::write: return "sending the request to";
        case Phase::read: return "waiting for the answer from";
    }
    return "";
}

}  // namespace

// Held by unique_ptr and never moved itself, because the TLS layer keeps a reference to the stream
// member.
struct HttpClient::Connection {
    // Beast reads no more than the buffer's free capacity (at least 512 bytes) at a time: a buffer
    // left at its first size would take a large answer in tens of thousands of small reads.
    explicit Connection(const asio::any_io_executor& executor) : stream(executor) { buffer.reserve(64 * 1024); }
    beast::tcp_stream stream;  // its time-outs bound the TLS layer's reads and writes too
    // Null for plain HTTP, which is how get() picks the stream to talk through. Declared after the
    // stream it refers to, so that it is destroyed first.
    std::unique_ptr<asio::ssl::stream<beast::tcp_stream&>> tls;
    // Belongs to the connection rather than to one exchange: bytes read beyond one answer stay
    // here for the next read.
    beast::flat_buffer buffer;
};

namespace {

// What the check of a server's certificate found; the handshake goes on whatever it finds, so
// that a certificate that fails can still be shown, and the exchange is ended before anything is
// sent unless the certificate is the one trusted.
struct CertificateCheck {
    int error = X509_V_OK;  // the first failure in the chain
    bool other_name = false;
};

// Called only when the check found something: without a chain error the name must be what failed.
// A chain error is told first when both failed.
std::string certificate_fault(const CertificateCheck& check) {
    if (check.error != X509_V_OK) return X509_verify_cert_error_string(check.error);
    return "it is for another name";
}

bool is_ip_address(const std::string& host) {
    boost::system::error_code ec;
    asio::ip::make_address(host, ec);
    return !ec;
}

}  // namespace

// Runs under the deadline connect() has set on the stream, so it gets what the lookup and the TCP
// connection left of that time. Returns normally only when the certificate passed the check or
// matches the pinned fingerprint.
asio::awaitable<void> HttpClient::handshake(Connection& connection) {
    connection.tls = std::make_unique<asio::ssl::stream<beast::tcp_stream&>>(connection.stream, client_tls_context());
    auto& tls = *connection.tls;
    // The server name extension carries DNS names only, so an address literal is not sent in it.
    if (!is_ip_address(base_.host())) SSL_set_tlsext_host_name(tls.native_handle(), base_.host().c_str());
    // Shared with the callback, which is stored in the TLS stream and so outlives this coroutine's
    // frame.
    auto check = std::make_shared<CertificateCheck>();
    tls.set_verify_callback([check, by_name = asio::ssl::host_name_verification(base_.host())](
                                bool preverified, asio::ssl::verify_context& context) mutable {
        // OpenSSL may call this several times for one chain; only the first error is kept, so that
        // a later one does not hide it.
        if (!preverified && check->error == X509_V_OK) check->error = X509_STORE_CTX_get_error(context.native_handle());
        if (!by_name(true, context)) check->other_name = true;  // looks at the server's own alone
        // Returning false would abort the handshake with a bare OpenSSL error, and the certificate
        // could not be read for the report below.
        return true;
    });
    auto [ec] = co_await tls.async_handshake(asio::ssl::stream_base::client, nothrow);
    if (ec == beast::error::timeout)
        throw TimeoutError(Phase::connect, "Timed out after " + duration_text(timeouts_.connect) +
                                               " in the TLS handshake with " + base_.authority());
    // A plain HTTP server answers the greeting with an HTTP error, or closes on it.
    if (ec == asio::ssl::error::stream_truncated ||
        (ec.category() == asio::error::get_ssl_category() &&
         ERR_GET_REASON(static_cast<unsigned long>(ec.value())) == SSL_R_WRONG_VERSION_NUMBER))
        throw NotTlsError(base_.authority() + " does not answer in TLS: it may serve plain HTTP alone");
    if (ec) throw ConnectError("The TLS handshake with " + base_.authority() + " failed: " + ec.message());
    if (check->error == X509_V_OK && !check->other_name) co_return;

    // This call adds a reference to the certificate, which the X509_free below gives back.
    X509* peer = SSL_get_peer_certificate(tls.native_handle());
    if (!peer) throw ConnectError(base_.authority() + " showed no certificate");
    CertificateInfo info = certificate_info(peer);
    X509_free(peer);
    // Reached only when the ordinary check failed. A match then accepts the certificate whatever
    // failed, chain or name, which is what lets a self-signed one be used.
    if (!pinned_.empty() && info.sha256 == pinned_) co_return;
    throw CertificateError("The certificate of " + base_.authority() + " is not trusted (" + certificate_fault(*check) +
                               (pinned_.empty() ? ")" : ", and it is not the one trusted in the settings)"),
                           std::move(info));
}

// Status 204 counts under StatusRule::success but not under the other rules, which take 200 alone.
// exchange() and judge() both ask here, so the body that reaches a sink is one that judge()
// accepts.
bool carries_document(StatusRule rule, unsigned status) {
    return rule == StatusRule::success ? status >= 200 && status < 300 : status == 200;
}

std::string Response::redirect_location() const {
    const auto location = headers.find(bhttp::field::location);
    if (location == headers.end()) return {};
    const auto url = boost::urls::parse_uri_reference(location->value());
    if (!url) return {};
    std::string text;
    if (url->has_scheme()) text = std::string(url->scheme()) + ":";
    if (url->has_authority()) text += "//" + std::string(url->encoded_host_and_port());
    text += url->encoded_path();
    return text::utf8_prefix(text, 200);  // the text is the server's
}

// True means the body is the document asked for. False comes only under ok_or_none, for a status
// that is neither 200 nor a redirect; anything else throws. Redirects are tested before the rule,
// so a 302 throws under ok_or_none too.
bool Response::judge(StatusRule rule) const {
    if (carries_document(rule, status)) return true;
    if (status >= 300 && status < 400) {
        const std::string location = redirect_location();
        RedirectError error(status,
                            service + " answered with a redirect to " +
                                (location.empty() ? "an address it does not give" : location) +
                                ": check HTTPS and the URL base",
                            location);
        error.set_service(service);
        throw error;
    }
    if (rule == StatusRule::ok_or_none) return false;
    if (rule == StatusRule::ok_only) throw OutsideError(service, status);
    const char* kind = status < 200   ? "Informational response"
                       : status < 400 ? "Redirect response"
                       : status < 500 ? "Client error"
                                      : "Server error";
    HttpStatusError error(
        status, std::string(kind) + " '" + std::to_string(status) + " " + reason + "' for url '" + address + "'");
    error.set_service(service);
    throw error;
}

// The fingerprint is brought to its normal form once, so that handshake() can compare strings. An
// empty one, or one that is no valid SHA-256, leaves pinned_ empty, which means nothing is pinned.
HttpClient::HttpClient(ClientOptions options)
    : base_(options.base_url),
      headers_(std::move(options.headers)),
      timeouts_(options.timeouts),
      service_(std::move(options.service)),
      streamed_limit_(options.streamed_limit),
      pinned_(normalized_sha256(options.certificate_sha256).value_or("")),
      log_(logger(options.logger_name)) {}

// A client that was never closed explicitly still lets its connections go.
HttpClient::~HttpClient() { release(); }

// The lookup, the TCP connection and the TLS handshake share one deadline: with a limit of 10 s, a
// lookup of 4 s leaves 6 s for the other two. The finished connection is handed to the caller and
// is not in the idle list yet.
asio::awaitable<std::unique_ptr<HttpClient::Connection>> HttpClient::connect(const std::string& address) {
    if (base_.host().empty()) throw ConnectError("No host in the address " + address);
    const auto executor = co_await asio::this_coro::executor;
    const auto deadline = std::chrono::steady_clock::now() + timeouts_.connect;
    const auto timed_out = [&] {
        return TimeoutError(Phase::connect, "Timed out after " + duration_text(timeouts_.connect) + " " +
                                                std::string(phase_doing(Phase::connect)) + " " + base_.authority());
    };

    // Shared because the handler may still run after the time-out below has thrown and this frame
    // is gone.
    auto lookup = std::make_shared<Lookup>(executor);
    lookup->done_signal.expires_at(deadline);
    lookup->resolver.async_resolve(base_.host(), std::to_string(base_.port()),
                                   [lookup](error_code ec, tcp::resolver::results_type results) {
                                       lookup->ec = ec;
                                       lookup->results = std::move(results);
                                       lookup->done = true;
                                       lookup->done_signal.cancel();
                                   });
    co_await lookup->done_signal.async_wait(nothrow);
    // The flag decides, not the result of the wait, because cancelling the timer also ends the
    // wait with an error.
    if (!lookup->done) {
        lookup->resolver.cancel();
        throw timed_out();
    }
    if (lookup->ec) throw ConnectError("Could not resolve host '" + base_.host() + "': " + lookup->ec.message());

    auto connection = std::make_unique<Connection>(executor);
    // Stays set on the stream after the TCP connection is made, which is what bounds the handshake
    // as well.
    connection->stream.expires_at(deadline);
    // Tries the addresses found one after another until one accepts, all within the same deadline.
    auto [ec, endpoint] = co_await connection->stream.async_connect(lookup->results, nothrow);
    if (ec == beast::error::timeout) throw timed_out();
    if (ec == asio::error::connection_refused) throw ConnectError("Connection refused by " + base_.authority());
    if (ec) throw ConnectError("Could not connect to " + base_.authority() + ": " + ec.message());
    if (base_.https()) co_await handshake(*connection);
    co_return connection;
}

namespace {

// Picks the error for a failed write or read. The tests go from special to general: a time-out
// first, then any write failure, then the ways an answer can end early. got_some tells a server
// that hung up before its first byte from one that broke off midway.
[[noreturn]] void fail(error_code ec, Phase phase, std::chrono::milliseconds limit, const std::string& address,
                       bool got_some) {
    if (ec == beast::error::timeout)
        throw TimeoutError(
            phase, "Timed out after " + duration_text(limit) + " " + std::string(phase_doing(phase)) + " " + address);
    if (phase == Phase::write) throw ProtocolError("Could not send the request to " + address + ": " + ec.message());
    if (ec == bhttp::error::end_of_stream && !got_some)
        throw ProtocolError("Server disconnected without sending an answer (" + address + ")");
    if (ec == bhttp::error::partial_message || ec == bhttp::error::end_of_stream)
        throw ProtocolError("The connection closed before the answer was complete (" + address + ")");
    // Comparing categories catches every other error of Beast's HTTP parser at once, such as a bad
    // status line or an oversized header.
    if (ec.category() == bhttp::make_error_code(bhttp::error::end_of_stream).category())
        throw ProtocolError("Malformed answer from " + address + ": " + ec.message());
    throw ProtocolError("Could not read the answer from " + address + ": " + ec.message());
}

// When the next read of an answer must end: a read's own limit, the end of the window the body
// must bring its least in, or the end of the whole answer, whichever comes first.
class AnswerClock {
public:
    using Clock = std::chrono::steady_clock;

    // The limit for the whole answer starts here, so the clock is made only after the request is
    // written. Both arguments are kept by reference and must outlive it.
    AnswerClock(const Timeouts& timeouts, const std::string& address)
        : timeouts_(timeouts), address_(address), answer_end_(Clock::now() + timeouts.answer) {}

    // For the headers: one read's limit for all of them.
    Clock::time_point headers_expiry() {
        // Asked for once, before the header loop, so a server that sends its headers in drips does
        // not gain time with each piece.
        headers_end_ = std::min(Clock::now() + timeouts_.read, answer_end_);
        return headers_end_;
    }
    // Starts the first pace window; without this call it would count from the clock's epoch, and
    // the first body read would time out at once.
    void headers_done() { window_start_ = Clock::now(); }

    // Called anew before each read of the body. It also notes which bound comes first, since Beast
    // reports only that time ran out and fail_read() must say why. On a tie the read limit is
    // named before the window, and the window before the whole answer.
    Clock::time_point body_expiry() {
        const auto now = Clock::now();
        const auto window_end = window_start_ + timeouts_.pace_window;
        const auto read_end = now + timeouts_.read;
        bound_ = read_end <= window_end && read_end <= answer_end_ ? Bound::read
                 : window_end <= answer_end_                       ? Bound::window
                                                                   : Bound::answer;
        return std::min({read_end, window_end, answer_end_});
    }
    // `bytes` more of the body came in: a window that brought enough starts a new one.
    void got(std::uint64_t bytes) {
        // Only a full window restarts, and its surplus is dropped: with pace_bytes at 1000, two
        // pieces of 600 reach 1200, and the next window starts at 0, not 200. A window still short
        // at its end lets the read time out.
        window_bytes_ += bytes;
        if (window_bytes_ < timeouts_.pace_bytes) return;
        window_start_ = Clock::now();
        window_bytes_ = 0;
    }

    // The read failed; as a time-out, for the bound that was reached.
    [[noreturn]] void fail_read(error_code ec, bool in_body) const;

private:
    enum class Bound { read, window, answer };

    const Timeouts& timeouts_;
    const std::string& address_;
    Clock::time_point answer_end_;
    // Equal to answer_end_ when the answer's limit cut the headers' time short; fail_read() tells
    // the two cases apart by this.
    Clock::time_point headers_end_{};
    Clock::time_point window_start_{};
    std::uint64_t window_bytes_ = 0;
    Bound bound_ = Bound::read;
};

// 65536 gives "64 KiB", while 1500 stays "1500 bytes".
std::string bytes_text(std::uint64_t bytes) {
    return bytes % 1024 == 0 ? std::to_string(bytes / 1024) + " KiB" : std::to_string(bytes) + " bytes";
}

// The headers have no pace window, so for them only the read limit and the answer limit can be the
// cause. Whatever is not one of the two special time-outs goes to fail() as a plain read failure.
void AnswerClock::fail_read(error_code ec, bool in_body) const {
    const bool answer_over = in_body ? bound_ == Bound::answer : headers_end_ == answer_end_;
    if (ec == beast::error::timeout && answer_over)
        throw TimeoutError(
            Phase::read, "Timed out after " + duration_text(timeouts_.answer) + " reading the answer from " + address_);
    if (ec == beast::error::timeout && in_body && bound_ == Bound::window)
        throw TimeoutError(Phase::read, "Timed out: the answer from " + address_ + " brought less than " +
                                            bytes_text(timeouts_.pace_bytes) + " in " +
                                            duration_text(timeouts_.pace_window));
    fail(ec, Phase::read, timeouts_.read, address_, true);
}

// A body of known length, read in large pieces straight to the sink (Beast's parser takes at
// most 64 KiB a read and copies each piece once more).
template <class Stream>
asio::awaitable<void> read_sized_body(Stream& io, beast::tcp_stream& stream, beast::flat_buffer& buffer,
                                      std::uint64_t length, AnswerClock& clock, const BodySink& sink) {
    // The read that brought the headers often brings the start of the body too. The view points
    // into the buffer, so the sink must get it before consume() lets go of the bytes.
    const auto buffered = buffer.data();  // a flat buffer: one piece
    // Takes no more than the body's length, leaving bytes beyond it in the buffer. The first piece
    // may be empty.
    std::uint64_t got = std::min<std::uint64_t>(buffered.size(), length);
    sink(std::string_view(static_cast<const char*>(buffered.data()), got));
    buffer.consume(got);
    clock.got(got);
    // For a length of 300000 with 20000 already buffered, 280000 remain, so the chunk gets the
    // full 262144 bytes; if one read fills it, the last asks for 17856. With nothing left to read
    // the chunk is empty and the loop is skipped.
    std::vector<char> chunk(std::min<std::uint64_t>(length - got, 256 * 1024));
    while (got < length) {
        stream.expires_at(clock.body_expiry());
        const auto wanted = std::min<std::uint64_t>(chunk.size(), length - got);
        auto [ec, n] = co_await io.async_read_some(asio::buffer(chunk.data(), wanted), nothrow);
        // These reads go past Beast's parser, which would otherwise report an early end itself;
        // renaming it here gives the same "closed before the answer was complete" text.
        if (ec == asio::error::eof || ec == asio::ssl::error::stream_truncated) ec = bhttp::error::partial_message;
        if (ec) clock.fail_read(ec, true);
        sink(std::string_view(chunk.data(), n));
        got += n;
        clock.got(n);
    }
}

}  // namespace

// One GET on an open connection. io is the TLS layer or the TCP stream itself, while deadlines are
// set on connection.stream in both cases. received_any is an output that must be right even when
// this throws, because get() decides on a second try by it.
template <class Stream>
asio::awaitable<Response> HttpClient::exchange(Connection& connection, Stream& io, const std::string& target,
                                               const std::string& address, const Headers& headers, const BodySink& sink,
                                               StatusRule rule, std::uint64_t held_limit, bool& received_any) {
    bhttp::request<bhttp::empty_body> request{bhttp::verb::get, target, 11};
    request.set(bhttp::field::host, base_.host_header());
    request.set(bhttp::field::user_agent, "Wayfold");
    request.set(bhttp::field::accept, "*/*");
    // set() replaces a header of the same name, so the client's headers override the defaults
    // above, and this request's own override both.
    for (const auto& [name, value] : headers_) request.set(name, value);
    for (const auto& [name, value] : headers) request.set(name, value);

    connection.stream.expires_after(timeouts_.write);
    auto [write_ec, written] = co_await bhttp::async_write(io, request, nothrow);
    if (write_ec) fail(write_ec, Phase::write, timeouts_.write, address, false);

    AnswerClock clock(timeouts_, address);
    bhttp::response_parser<bhttp::string_body> parser;
    parser.header_limit(64 * 1024);
    parser.body_limit(boost::none);  // the limits below, with a text that says which
    connection.stream.expires_at(clock.headers_expiry());
    while (!parser.is_header_done()) {
        auto [ec, n] = co_await bhttp::async_read_some(io, connection.buffer, parser, nothrow);
        // Updated before the error is looked at, so that a read that brought bytes and then failed
        // still counts.
        received_any = received_any || parser.got_some();
        if (ec && ec != beast::error::timeout) fail(ec, Phase::read, timeouts_.read, address, parser.got_some());
        if (ec) clock.fail_read(ec, false);
    }
    clock.headers_done();
    std::string body;
    const unsigned status = parser.get().result_int();
    // The sink gets only the document asked for: the body of an error status is held in the
    // Response instead, under held_limit.
    const bool streamed = sink && carries_document(rule, status);
    const BodySink keep_whole = [&body](std::string_view piece) { body.append(piece); };
    const std::uint64_t limit = streamed ? streamed_limit_ : held_limit;
    const auto too_large = [&] {
        throw ProtocolError("The answer from " + address + " is larger than the " + std::to_string(limit / 1024) +
                            " KiB it may be");
    };
    const auto length = parser.content_length();
    // A known length is checked against the limit before any of the body is read. An answer
    // without a body is already done here and passes through the other branch without a read.
    if (!parser.is_done() && length) {
        if (*length > limit) too_large();
        if (!streamed) body.reserve(*length);
        co_await read_sized_body(io, connection.stream, connection.buffer, *length, clock,
                                 streamed ? sink : keep_whole);
    } else {
        // A chunked body, or one that ends with the connection: a streamed one goes to the sink
        // read by read, so that it is never held whole.
        std::uint64_t total = 0;
        while (!parser.is_done()) {
            connection.stream.expires_at(clock.body_expiry());
            auto [ec, n] = co_await bhttp::async_read_some(io, connection.buffer, parser, nothrow);
            if (ec) clock.fail_read(ec, true);
            clock.got(n);
            std::string& piece = parser.get().body();
            // A held body grows in the parser, so its size is the sum already and total stays 0. A
            // streamed one is emptied after each piece: with a limit of 1000, pieces of 600 and
            // 500 fail at 600 + 500, before the second reaches the sink.
            if (total + piece.size() > limit) too_large();
            if (!streamed) continue;
            total += piece.size();
            sink(piece);
            piece.clear();
        }
        if (!streamed) body = std::move(parser.get().body());
    }
    // Clears the body's deadline before the connection may go back to the idle list.
    connection.stream.expires_never();

    auto message = parser.release();
    Response response;
    response.status = message.result_int();
    response.reason = std::string(message.reason());
    // A server may leave out the reason phrase; the standard one for the status fills in for texts
    // and the log.
    if (response.reason.empty()) response.reason = std::string(bhttp::obsolete_reason(message.result()));
    response.method = "GET";
    response.address = address;
    response.body = std::move(body);
    // Must be worked out before the next line moves the headers away, since both calls read them.
    // need_eof() is true for a body that only the closing of the connection ends.
    const bool keep = message.keep_alive() && !message.need_eof();
    response.headers = std::move(message.base());
    // The closed socket is the signal to get(), which puts only open connections back in the idle
    // list.
    if (!keep) {
        error_code ignored;
        connection.stream.socket().shutdown(tcp::socket::shutdown_both, ignored);
        connection.stream.close();
    }
    co_return response;
}

// Returns an answer of any status; the rule only decides here whether the body goes to the sink.
// Use after aclose() is a caller's mistake and throws logic_error, outside the try block and so
// without a log line.
asio::awaitable<Response> HttpClient::get(std::string_view path, const Query& query, BodySink sink,
                                          std::uint64_t held_limit, StatusRule rule, Headers headers) {
    if (closed_) throw std::logic_error("HTTP client used after aclose()");
    const std::string target = base_.target(path, query);
    const std::string address = base_.address(target);
    try {
        // Checked before a connection is taken or opened, so a bad value costs no exchange.
        for (const Headers* set : {&headers_, &headers})
            for (const auto& [name, value] : *set)
                if (!sendable(value)) throw ProtocolError("The value of the header " + name + " holds a line break");
        // Each failed try uses up one idle connection: with two that the server has closed, both
        // fail and the third round connects anew. A failure on a new connection is thrown, which
        // ends the loop.
        while (true) {
            std::unique_ptr<Connection> connection;
            const bool reused = !idle_.empty();
            if (reused) {
                // Taken out of the list while in use, so that no other request writes on it. If
                // the exchange throws, it is destroyed here instead of going back.
                connection = std::move(idle_.back());
                idle_.pop_back();
            } else {
                connection = co_await connect(address);
            }
            // Once bytes of an answer came in, a second try is ruled out: the sink may already
            // hold part of the body and would get it twice. Time-outs are not ProtocolErrors and
            // are not tried again either.
            bool received_any = false;
            std::optional<Response> response;
            try {
                // Not a conditional expression: GCC 12 evaluates both sides of a co_await in one.
                if (connection->tls)
                    response = co_await exchange(*connection, *connection->tls, target, address, headers, sink, rule,
                                                 held_limit, received_any);
                else
                    response = co_await exchange(*connection, connection->stream, target, address, headers, sink, rule,
                                                 held_limit, received_any);
            } catch (const ProtocolError&) {
                // A kept connection may have been closed by the server meanwhile: try a new one.
                if (!reused || received_any) throw;
            }
            if (!response) continue;
            if (connection->stream.socket().is_open()) idle_.push_back(std::move(connection));
            response->service = service_;
            log_->info("HTTP Request: GET {} \"HTTP/1.1 {} {}\"", address, response->status, response->reason);
            co_return std::move(*response);
        }
    } catch (HttpClientError& error) {
        log_->warn("HTTP Request: GET {} failed: {}", address, error.what());
        // Changes the caught object itself, and the bare throw passes that same object on, so the
        // caller still sees the derived type, such as TimeoutError.
        error.set_service(service_);
        throw;
    }
}

// Runs twice for a client that was closed and then destroyed; the second run finds the list empty.
void HttpClient::release() {
    closed_ = true;
    for (auto& connection : idle_) {
        // The server may have closed its end already, so a failing shutdown is expected and must
        // not throw: the destructor comes through here.
        error_code ignored;
        connection->stream.socket().shutdown(tcp::socket::shutdown_both, ignored);
        connection->stream.close();
    }
    idle_.clear();
}

// An awaitable does nothing until it is awaited, so calling this without co_await closes nothing.
asio::awaitable<void> HttpClient::aclose() {
    release();
    co_return;
}

}  // namespace wayfold::net
