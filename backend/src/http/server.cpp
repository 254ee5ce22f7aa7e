#include "http/server.hpp"

#include "core/async.hpp"
#include "core/logging.hpp"
#include "core/text.hpp"
#include "http/guard.hpp"

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/http.hpp>

#include <algorithm>
#include <deque>
#include <optional>

namespace wayfold::http {

namespace asio = boost::asio;
namespace beast = boost::beast;
using tcp = asio::ip::tcp;
constexpr auto nothrow = asio::as_tuple(asio::use_awaitable);

namespace {

// Writes chunks of a streamed answer; a reader watching the socket notices a client that left
// even while no piece is being written.
class ChunkSink final : public StreamSink {
public:
    explicit ChunkSink(beast::tcp_stream& stream) : stream_(stream), state_(std::make_shared<State>()) {}

    asio::awaitable<bool> send(std::string piece) override {
        if (state_->gone || piece.empty()) co_return !state_->gone;
        auto [ec, n] = co_await asio::async_write(stream_, bhttp::make_chunk(asio::buffer(piece)), nothrow);
        if (ec) state_->gone = true;
        co_return !state_->gone;
    }
    bool client_gone() const override { return state_->gone; }

    void watch() {
        spawn_detached(stream_.get_executor(), watch(state_, stream_.socket()), "Watching a stream's client");
    }
    void finish() { state_->finished = true; }

private:
    struct State {
        bool gone = false;
        bool finished = false;
    };

    static asio::awaitable<void> watch(std::shared_ptr<State> state, tcp::socket& socket) {
        char byte;
        // Any data or end of stream ends the watch; a request pipelined behind a stream is not
        // served, since the connection closes after it.
        auto [ec, n] = co_await socket.async_read_some(asio::buffer(&byte, 1), nothrow);
        if (ec != asio::error::operation_aborted || !state->finished) state->gone = true;
    }
    beast::tcp_stream& stream_;
    std::shared_ptr<State> state_;
};

// Notices, without reading anything, a client that closes its connection while its request is
// handled. Data behind the request (a pipelined request) ends the watch: the client is still there.
class DepartureWatch {
public:
    explicit DepartureWatch(tcp::socket& socket) : socket_(socket), state_(std::make_shared<State>()) {
        spawn_detached(socket.get_executor(), watch(socket, state_), "Watching a client");
    }
    ~DepartureWatch() {
        state_->handled = true;
        beast::error_code ignored;
        socket_.cancel(ignored);
    }
    DepartureWatch(const DepartureWatch&) = delete;
    DepartureWatch& operator=(const DepartureWatch&) = delete;
    ClientGone gone() const { return ClientGone(state_, &state_->gone); }

private:
    struct State {
        std::atomic<bool> gone{false};
        bool handled = false;  // the socket may be gone once this is set
    };

    static asio::awaitable<void> watch(tcp::socket& socket, std::shared_ptr<State> state) {
        auto [ec] = co_await socket.async_wait(tcp::socket::wait_read, nothrow);
        if (state->handled) co_return;
        // Readable with nothing to read: the end of the stream.
        beast::error_code available_ec;
        if (ec || socket.available(available_ec) == 0 || available_ec)
            state->gone.store(true, std::memory_order_relaxed);
    }

    tcp::socket& socket_;
    std::shared_ptr<State> state_;
};

asio::awaitable<void> write_stream(beast::tcp_stream& stream, const Request& request, StreamReply& reply) {
    bhttp::response<bhttp::empty_body> head{bhttp::status::ok, request.version()};
    for (const auto& field : reply.headers) head.set(field.name_string(), field.value());
    head.set(bhttp::field::content_type, reply.content_type);
    head.chunked(true);
    head.keep_alive(false);
    bhttp::response_serializer<bhttp::empty_body> serializer{head};
    stream.expires_never();
    auto [ec, n] = co_await bhttp::async_write_header(stream, serializer, nothrow);
    if (ec) co_return;

    ChunkSink sink(stream);
    sink.watch();
    bool completed = false;
    try {
        co_await reply.produce(sink);
        completed = true;
    } catch (const std::exception& error) {
        logger("main")->error("Stream for {} failed: {}", std::string(request.target()), error.what());
    }
    sink.finish();
    if (completed && !sink.client_gone()) co_await asio::async_write(stream, bhttp::make_chunk_last(), nothrow);
    beast::error_code ignored;
    stream.socket().shutdown(tcp::socket::shutdown_both, ignored);
    stream.socket().close(ignored);
}

// The open connections of one listener, on its event loop. Those waiting for their next request
// are idle, oldest first: the first to go when the cap is reached.
class Connections {
public:
    explicit Connections(std::size_t cap) : cap_(cap) {}

    bool full() const { return open_ >= cap_; }
    // Closes the connection idle the longest; false when none is idle.
    bool close_oldest_idle() {
        if (idle_.empty()) return false;
        Entry* oldest = idle_.front();
        idle_.pop_front();
        oldest->idle = false;
        oldest->counted = false;
        --open_;
        beast::error_code ignored;
        oldest->stream->socket().close(ignored);
        return true;
    }

    // One session's place in the count, for the length of the session.
    class Entry {
    public:
        Entry(Connections& owner, beast::tcp_stream& stream) : owner_(owner), stream(&stream) { ++owner_.open_; }
        ~Entry() {
            set_idle(false);
            if (counted) --owner_.open_;
        }
        Entry(const Entry&) = delete;
        Entry& operator=(const Entry&) = delete;
        void set_idle(bool now) {
            if (now == idle || !counted) return;
            idle = now;
            if (now)
                owner_.idle_.push_back(this);
            else
                std::erase(owner_.idle_, this);
        }

    private:
        friend class Connections;
        Connections& owner_;
        beast::tcp_stream* stream;
        bool idle = false;
        bool counted = true;
    };

private:
    std::size_t cap_;
    std::size_t open_ = 0;
    std::deque<Entry*> idle_;
};

// A request the parser refused: the client hears why before the connection closes. A connection
// that closed, timed out or was closed for another client has no one to answer.
std::optional<Response> refusal_for(const beast::error_code& ec) {
    if (ec == bhttp::error::header_limit) return error_response(431, "Request header fields too large");
    if (ec == bhttp::error::body_limit) return error_response(413, "Request body too large");
    if (ec.category() == bhttp::make_error_code(bhttp::error::bad_method).category() &&
        ec != bhttp::error::end_of_stream && ec != bhttp::error::partial_message)
        return error_response(400, "Malformed request");
    return std::nullopt;
}

// A body framed by anything but chunked alone ("gzip, chunked") would be read as if plain chunked;
// such requests are refused as not implemented, and the connection closes, its framing unknown.
std::optional<Response> unsupported_framing(const Request& head) {
    const auto codings = head.equal_range(bhttp::field::transfer_encoding);
    if (codings.first == codings.second) return std::nullopt;
    if (std::next(codings.first) == codings.second && text::iequals(codings.first->value(), "chunked"))
        return std::nullopt;
    return error_response(501, "Transfer-Encoding not supported");
}

asio::awaitable<void> session(tcp::socket socket, const Application& app, ServerLimits limits,
                              std::shared_ptr<Connections> connections) {
    beast::tcp_stream stream(std::move(socket));
    Connections::Entry entry(*connections, stream);
    beast::flat_buffer buffer;
    while (true) {
        bhttp::request_parser<bhttp::string_body> parser;
        parser.header_limit(static_cast<std::uint32_t>(limits.header_bytes));
        parser.body_limit(limits.body_bytes);
        stream.expires_after(limits.idle);
        entry.set_idle(true);
        auto [ec, n] = co_await bhttp::async_read_header(stream, buffer, parser, nothrow);
        std::optional<Response> refused = ec ? std::nullopt : unsupported_framing(parser.get());
        if (!ec && !refused) std::tie(ec, n) = co_await bhttp::async_read(stream, buffer, parser, nothrow);
        entry.set_idle(false);
        if (ec) refused = refusal_for(ec);
        if (refused) {
            add_security_headers(refused->base());
            refused->keep_alive(false);
            co_await bhttp::async_write(stream, *refused, nothrow);
            break;
        }
        if (ec) break;

        Request request = parser.release();
        Reply reply;
        {
            DepartureWatch watch(stream.socket());
            reply = co_await app.handle(request, watch.gone());
        }
        if (auto* streamed = std::get_if<StreamReply>(&reply)) {
            co_await write_stream(stream, request, *streamed);
            co_return;
        }
        Response& response = std::get<Response>(reply);
        response.version(request.version());
        response.keep_alive(request.keep_alive());
        if (request.method() == Verb::head) response.body().clear();
        auto [write_ec, written] = co_await bhttp::async_write(stream, response, nothrow);
        if (write_ec || !response.keep_alive()) break;
    }
    beast::error_code ignored;
    stream.socket().shutdown(tcp::socket::shutdown_send, ignored);
}

}  // namespace

namespace {

bool out_of_descriptors(const beast::error_code& ec) {
    return ec == asio::error::no_descriptors || ec == beast::errc::too_many_files_open_in_system ||
           ec == asio::error::no_buffer_space || ec == asio::error::no_memory;
}

}  // namespace

std::size_t connection_cap(std::size_t open_files) {
    // Half the descriptors at most: copies, the log and outside servers need the rest.
    return std::clamp<std::size_t>(open_files / 2, 16, 4096);
}

asio::awaitable<void> serve(tcp::acceptor& acceptor, const Application& app, ServerLimits limits) {
    auto connections = std::make_shared<Connections>(limits.connections);
    asio::steady_timer pause(acceptor.get_executor());
    bool starved = false;  // logged once per spell without descriptors
    while (acceptor.is_open()) {
        if (connections->full() && !connections->close_oldest_idle()) {
            pause.expires_after(std::chrono::milliseconds(20));
            co_await pause.async_wait(nothrow);
            continue;
        }
        auto [ec, socket] = co_await acceptor.async_accept(nothrow);
        if (ec == asio::error::operation_aborted || !acceptor.is_open()) co_return;
        if (ec) {
            // Retrying at once would spin: the failure lasts until descriptors are freed.
            if (out_of_descriptors(ec) && !starved) {
                starved = true;
                logger("main")->warn("Cannot accept connections: {}; retrying shortly", ec.message());
            }
            if (out_of_descriptors(ec) && connections->close_oldest_idle()) continue;
            pause.expires_after(std::chrono::milliseconds(100));
            co_await pause.async_wait(nothrow);
            continue;
        }
        starved = false;
        spawn_detached(acceptor.get_executor(), session(std::move(socket), app, limits, connections), "Connection");
    }
}

tcp::acceptor bind_loopback(const asio::any_io_executor& executor, unsigned short port) {
    tcp::acceptor acceptor(executor);
    const tcp::endpoint endpoint(asio::ip::make_address_v4("127.0.0.1"), port);
    acceptor.open(endpoint.protocol());
    acceptor.set_option(tcp::acceptor::reuse_address(true));
    acceptor.bind(endpoint);
    acceptor.listen();
    return acceptor;
}

}  // namespace wayfold::http
