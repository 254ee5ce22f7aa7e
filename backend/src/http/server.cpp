#include "http/server.hpp"

#include "async.hpp"
#include "logging.hpp"

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/http.hpp>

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

asio::awaitable<void> session(tcp::socket socket, const Application& app, ServerLimits limits) {
    beast::tcp_stream stream(std::move(socket));
    beast::flat_buffer buffer;
    while (true) {
        bhttp::request_parser<bhttp::string_body> parser;
        parser.header_limit(static_cast<std::uint32_t>(limits.header_bytes));
        parser.body_limit(limits.body_bytes);
        stream.expires_after(limits.idle);
        auto [ec, n] = co_await bhttp::async_read(stream, buffer, parser, nothrow);
        if (ec == bhttp::error::header_limit || ec == bhttp::error::body_limit) {
            const bool header = ec == bhttp::error::header_limit;
            Response res = header ? error_response(431, "Request header fields too large")
                                  : error_response(413, "Request body too large");
            res.keep_alive(false);
            co_await bhttp::async_write(stream, res, nothrow);
            break;
        }
        if (ec) break;  // closed, timed out or malformed: nothing to answer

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

asio::awaitable<void> serve(tcp::acceptor& acceptor, const Application& app, ServerLimits limits) {
    while (acceptor.is_open()) {
        auto [ec, socket] = co_await acceptor.async_accept(nothrow);
        if (ec == asio::error::operation_aborted || !acceptor.is_open()) co_return;
        if (ec) continue;
        spawn_detached(acceptor.get_executor(), session(std::move(socket), app, limits), "Connection");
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
