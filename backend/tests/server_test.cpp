// The server over a real loopback socket: keep-alive, limits, streamed answers, clients that leave.
#include "http/server.hpp"

#include "http/application.hpp"
#include "test_server.hpp"

#include <boost/asio.hpp>
#include <gtest/gtest.h>

#include <atomic>
#include <future>

using namespace wayfold;
using namespace wayfold::http;
namespace asio = boost::asio;
namespace beast = boost::beast;
using tcp = asio::ip::tcp;

namespace {

// Counts what a streaming route produced, so a test can see production stop.
struct StreamProbe {
    // Atomic because the server's thread writes it while the test's thread may read it. It counts
    // the pieces that the sink accepted.
    std::atomic<int> sent{0};
    // Set only when a send reports failure; it stays false when all pieces went out.
    std::atomic<bool> stopped{false};
    // Fulfilled at the end of production. A promise can be fulfilled only once, so each probe
    // serves a single /stream request.
    std::promise<void> finished;
};

// Serves a router on a loopback port from its own thread for as long as the object lives. The
// order of the members matters: the application and the acceptor are built from the executors of
// the pool and the loop, so those two come first and are destroyed last.
class RawServer {
public:
    // Port 0 lets the system choose a free port, which the application is told before serving
    // starts. The thread comes last, when the rest is set up, so nothing here runs at the same
    // time as the loop.
    explicit RawServer(Router router)
        : app_(std::move(router), pool_.get_executor()), acceptor_(bind_loopback(loop_.get_executor(), 0)) {
        app_.set_port(acceptor_.local_endpoint().port());
        ServerLimits limits;
        // Small limits, so that 2000 bytes of header and 5000 bytes of body are enough to go over
        // them.
        limits.header_bytes = 1024;
        limits.body_bytes = 4096;
        // Only queues the accepting coroutine; it begins once the thread below runs the loop.
        asio::co_spawn(loop_, serve(acceptor_, app_, limits), asio::detached);
        thread_ = std::thread([this] { loop_.run(); });
    }
    ~RawServer() {
        // The acceptor belongs to the loop's thread, and Asio does not allow one acceptor to be
        // used from two threads at once. Closing it is therefore posted to the loop, which is
        // stopped in the same step.
        asio::post(loop_, [this] {
            acceptor_.close();
            loop_.stop();
        });
        // Waits until the loop has returned before the members it uses are destroyed. Destroying a
        // std::thread that is still joinable would end the program.
        thread_.join();
    }
    unsigned short port() const { return app_.port(); }

private:
    asio::io_context loop_{1};
    asio::thread_pool pool_{1};
    Application app_;
    tcp::acceptor acceptor_;
    std::thread thread_;
};

// The handlers keep a reference to the probe, so it has to outlive the server: the tests declare
// the probe first, which has it destroyed last.
Router streaming_router(StreamProbe& probe, int pieces) {
    Router router;
    router.root()
        .blocking(Verb::post, "/echo",
                  [](RequestContext& cx) -> Reply { return text_response(200, cx.request().body()); })
        .async(Verb::get, "/stream",
               [&probe, pieces](RequestContext&) -> asio::awaitable<Reply> {
                   co_return StreamReply{"text/event-stream; charset=utf-8",
                                         {},
                                         [&probe, pieces](StreamSink& sink) -> asio::awaitable<void> {
                                             for (int i = 0; i < pieces; ++i) {
                                                 // A false result means that the piece could not be
                                                 // delivered, so the producer stops instead of making
                                                 // more.
                                                 if (!co_await sink.send("data: " + std::to_string(i) + "\n\n")) {
                                                     probe.stopped = true;
                                                     break;
                                                 }
                                                 ++probe.sent;
                                                 // Spreads the pieces over time without blocking the
                                                 // loop's thread. At 5 ms each, 100000 pieces take at
                                                 // least 500 seconds, so a stream that ends within
                                                 // ten seconds was cut short.
                                                 asio::steady_timer pause(co_await asio::this_coro::executor,
                                                                          std::chrono::milliseconds(5));
                                                 co_await pause.async_wait(asio::use_awaitable);
                                             }
                                             // Reached both after the last piece and after a
                                             // failed send, so a waiting test wakes up in either
                                             // case.
                                             probe.finished.set_value();
                                         }};
               })
        .async(Verb::get, "/broken", [](RequestContext&) -> asio::awaitable<Reply> {
            co_return StreamReply{"text/plain", {}, [](StreamSink& sink) -> asio::awaitable<void> {
                                      co_await sink.send("first");
                                      // By now the status line and the first piece are on their
                                      // way, so the failure can no longer become an error status.
                                      throw std::runtime_error("disk gone");
                                  }};
        });
    return router;
}

// Sends the bytes as they are and collects what comes back until the connection ends. It has no
// timeout, so the exchange must be one after which the server closes, such as a request with
// "Connection: close", an oversized one or a stream that breaks off.
std::string raw_exchange(unsigned short port, const std::string& bytes) {
    asio::io_context io;
    tcp::socket socket(io);
    socket.connect({asio::ip::make_address("127.0.0.1"), port});
    asio::write(socket, asio::buffer(bytes));
    std::string out;
    boost::system::error_code ec;
    char buffer[4096];
    while (true) {
        const std::size_t n = socket.read_some(asio::buffer(buffer), ec);
        // The end of the stream arrives as an error code too, so this is also the normal way out.
        if (ec) break;
        out.append(buffer, n);
    }
    return out;
}

}  // namespace

TEST(Server, KeepsTheConnectionAliveAcrossRequests) {
    StreamProbe probe;
    RawServer server(streaming_router(probe, 1));
    const std::string host = "Host: 127.0.0.1:" + std::to_string(server.port()) + "\r\n";
    const std::string request = "POST /echo HTTP/1.1\r\n" + host + "Content-Length: 3\r\n\r\nabc";
    // All three requests go out in one write. Only the last asks for the connection to be closed,
    // which is what ends the reading in raw_exchange.
    const std::string out = raw_exchange(server.port(), request + request + "POST /echo HTTP/1.1\r\n" + host +
                                                            "Connection: close\r\nContent-Length: 2\r\n\r\nxy");
    EXPECT_EQ(std::count(out.begin(), out.end(), '\n') > 0, true);
    std::size_t answers = 0;
    // Moves one character on after each hit, or the same status line would be found for ever.
    for (std::size_t at = 0; (at = out.find("HTTP/1.1 200 OK", at)) != std::string::npos; ++at) ++answers;
    EXPECT_EQ(answers, 3u);
    EXPECT_TRUE(out.ends_with("xy"));
}

TEST(Server, OversizedHeadersAndBodiesAreRefused) {
    StreamProbe probe;
    RawServer server(streaming_router(probe, 1));
    const std::string host = "Host: 127.0.0.1:" + std::to_string(server.port()) + "\r\n";
    // The X-Big header alone has 2000 bytes against the limit of 1024. The answer is 431 although
    // /echo takes no GET: the size is judged before the route.
    std::string out =
        raw_exchange(server.port(), "GET /echo HTTP/1.1\r\n" + host + "X-Big: " + std::string(2000, 'a') + "\r\n\r\n");
    EXPECT_TRUE(out.starts_with("HTTP/1.1 431")) << out;
    // 5000 bytes announced and sent, against a limit of 4096.
    out = raw_exchange(server.port(),
                       "POST /echo HTTP/1.1\r\n" + host + "Content-Length: 5000\r\n\r\n" + std::string(5000, 'b'));
    EXPECT_TRUE(out.starts_with("HTTP/1.1 413")) << out;
}

TEST(Server, StreamsPiecesChunkedAsTheyAreProduced) {
    StreamProbe probe;
    RawServer server(streaming_router(probe, 3));
    const auto response = http_get(server.port(), "/stream");
    EXPECT_EQ(response.result_int(), 200);
    EXPECT_EQ(response["Content-Type"], "text/event-stream; charset=utf-8");
    EXPECT_EQ(response["Transfer-Encoding"], "chunked");
    // The chunk framing has been removed by the client, so only the three pieces are left, joined
    // in the order they were sent.
    EXPECT_EQ(response.body(), "data: 0\n\ndata: 1\n\ndata: 2\n\n");
    EXPECT_EQ(probe.finished.get_future().wait_for(std::chrono::seconds(5)), std::future_status::ready);
}

TEST(Server, StreamProductionStopsWhenTheClientLeaves) {
    StreamProbe probe;
    RawServer server(streaming_router(probe, 100000));
    {
        asio::io_context io;
        tcp::socket socket(io);
        socket.connect({asio::ip::make_address("127.0.0.1"), server.port()});
        const std::string request =
            "GET /stream HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(server.port()) + "\r\n\r\n";
        asio::write(socket, asio::buffer(request));
        std::string seen;
        char buffer[1024];
        while (seen.find("data: 2") == std::string::npos) seen.append(buffer, socket.read_some(asio::buffer(buffer)));
    }  // the client closes here
    // The probe's values are read only after production has ended; before that they could still
    // change. If it does not end in time, the test stops here.
    ASSERT_EQ(probe.finished.get_future().wait_for(std::chrono::seconds(10)), std::future_status::ready);
    EXPECT_TRUE(probe.stopped);
    // The count has no exact value, since some pieces may still be accepted before the loss of the
    // connection is noticed. 1000 pieces would take at least 5 seconds.
    EXPECT_LT(probe.sent, 1000);
}

// The missing last chunk is how a client of a chunked answer can tell that it was cut off rather
// than complete.
TEST(Server, AFailingStreamBreaksOffWithoutItsFinalChunk) {
    StreamProbe probe;
    RawServer server(streaming_router(probe, 1));
    const std::string out = raw_exchange(
        server.port(), "GET /broken HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(server.port()) + "\r\n\r\n");
    EXPECT_NE(out.find("first"), std::string::npos);
    EXPECT_FALSE(out.ends_with("0\r\n\r\n")) << out;
}

TEST(Server, AClientThatLeavesMidRequestCostsNothing) {
    StreamProbe probe;
    RawServer server(streaming_router(probe, 1));
    // Each round announces 100 bytes of body, sends two and closes the socket at the end of the
    // loop body.
    for (int i = 0; i < 20; ++i) {
        asio::io_context io;
        tcp::socket socket(io);
        socket.connect({asio::ip::make_address("127.0.0.1"), server.port()});
        asio::write(socket, asio::buffer(std::string("POST /echo HTTP/1.1\r\nContent-Length: 100\r\n\r\nab")));
    }
    // An ordinary request must still be answered after the twenty broken ones.
    const auto response = http_post(server.port(), "/echo", "still here");
    EXPECT_EQ(response.body(), "still here");
}

// Long work learns that nobody waits for its answer any more; a client that stays is never
// reported gone, also when it sends its next request before the answer.
TEST(Server, AHandlerLearnsWhenItsClientHasGone) {
    // Declared before the server, so it is still there when the handler, which holds a reference
    // to it, fulfils it on another thread.
    std::promise<bool> saw_gone;
    Router router;
    router.root()
        .blocking(Verb::get, "/wait",
                  [&saw_gone](RequestContext& cx) -> Reply {
                      // Bounds the polling: if the loss is never noticed, the handler reports
                      // false after ten seconds and the test fails instead of hanging.
                      const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
                      while (!cx.client_gone() && std::chrono::steady_clock::now() < deadline)
                          std::this_thread::sleep_for(std::chrono::milliseconds(5));
                      saw_gone.set_value(cx.client_gone());
                      return text_response(200, "late");
                  })
        .blocking(Verb::get, "/gone", [](RequestContext& cx) -> Reply {
            // Leaves time for a wrong report to come up before the handler asks, and for the
            // second of the pipelined requests to arrive while the first is being handled.
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            return text_response(200, cx.client_gone() ? "gone" : "here");
        });
    RawServer server(std::move(router));
    const std::string host = "Host: 127.0.0.1:" + std::to_string(server.port()) + "\r\n";
    {
        asio::io_context io;
        tcp::socket socket(io);
        socket.connect({asio::ip::make_address("127.0.0.1"), server.port()});
        asio::write(socket, asio::buffer("GET /wait HTTP/1.1\r\n" + host + "\r\n"));
    }
    // Blocks until the handler has given its verdict. The socket was closed at the end of the
    // block above, without reading anything.
    EXPECT_TRUE(saw_gone.get_future().get());

    EXPECT_EQ(http_get(server.port(), "/gone").body(), "here");
    asio::io_context io;
    tcp::socket socket(io);
    socket.connect({asio::ip::make_address("127.0.0.1"), server.port()});
    const std::string request = "GET /gone HTTP/1.1\r\n" + host + "\r\n";
    // The second request's bytes reach the server while the first is still being answered. They
    // must be kept for the next turn and not taken for a sign that the client has left.
    asio::write(socket, asio::buffer(request + request));  // pipelined
    std::string answers;
    char buffer[1024];
    boost::system::error_code ec;
    // Reads until a second "here" is found behind the first. While there is none, the inner search
    // gives npos, and npos + 1 wraps to 0, so the outer search starts at the beginning and finds
    // nothing either.
    while (answers.find("here", answers.find("here") + 1) == std::string::npos && !ec)
        answers.append(buffer, socket.read_some(asio::buffer(buffer), ec));
    EXPECT_EQ(answers.find("gone"), std::string::npos) << answers;
}
