// The asynchronous HTTP client against the fake server and raw loopback sockets.
#include "core/logging.hpp"
#include "fake_support.hpp"
#include "net/closing.hpp"
#include "net/errors.hpp"
#include "net/http_client.hpp"

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/read_until.hpp>
#include <boost/asio/write.hpp>
#include <gtest/gtest.h>
#include <spdlog/sinks/ostream_sink.h>

#include <sstream>
#include <thread>

using namespace wayfold;
using namespace std::chrono_literals;
namespace asio = boost::asio;
using net::HttpClient;

namespace {

// Each test builds its client through client(), which aims at the fake Radarr with a valid key and
// five-second limits unless told otherwise. loop_.run drives one awaitable to its end and returns
// its result or throws its failure, so the tests read as plain sequential code.
class HttpClientTest : public ::testing::Test {
protected:
    HttpClient client(net::Timeouts timeouts = net::Timeouts::all(5s),
                      net::Headers headers = {{"X-Api-Key", API_KEY}}) {
        return HttpClient({fake_.radarr().base_url(), std::move(headers), timeouts});
    }
    fake::FakeService& radarr() { return fake_.radarr(); }

    fake::FakeMediaServer fake_{fake_options()};
    Loop loop_;
};

// A loopback port on which nothing listens.
unsigned short closed_port() {
    // Port 0 lets the system pick a free port. The acceptor closes when the function returns, so a
    // connection to that port is refused, unless another process takes it in the meantime.
    asio::io_context io;
    asio::ip::tcp::acceptor acceptor(io, {asio::ip::make_address("127.0.0.1"), 0});
    return acceptor.local_endpoint().port();
}

}  // namespace

TEST(BaseUrl, JoinsRequestPathsAndEncodesQueryParametersInOrder) {
    struct Case {
        std::string base, path;
        net::Query query;
        std::string target;
    };
    // A path in the base goes before the request's path, without a doubled slash. If the path
    // already has a query, parameters are joined with & instead of a second question mark. A space
    // becomes %20 and a plus %2B, so neither can be taken for the other.
    const Case cases[] = {
        {"http://nas:7878", "/api/v3/movie", {}, "/api/v3/movie"},
        {"http://nas:7878/radarr", "/api/v3/movie", {}, "/radarr/api/v3/movie"},
        {"http://nas:7878/radarr/", "/api/v3/movie", {}, "/radarr/api/v3/movie"},
        {"http://nas:8989",
         "/api/v3/episode?seriesId=42&includeEpisodeFile=true",
         {},
         "/api/v3/episode?seriesId=42&includeEpisodeFile=true"},
        {"http://nas:32400",
         "/library/sections/1/all",
         {{"viewCount>>", "0"}, {"includeGuids", "1"}},
         "/library/sections/1/all?viewCount%3E%3E=0&includeGuids=1"},
        {"http://nas:1", "/a?x=1", {{"b c", "d&e=f+"}}, "/a?x=1&b%20c=d%26e%3Df%2B"},
    };
    for (const auto& c : cases) EXPECT_EQ(net::BaseUrl(c.base).target(c.path, c.query), c.target) << c.base << c.path;
}

TEST(BaseUrl, AnInvalidAddressFailsAtConstructionOutsideTheClientErrors) {
    // The addresses fail for different reasons, among them text after the port number, a port
    // above 65535, a space in the host and a missing scheme.
    for (const char* base :
         {"http://nas:7878radarr", "http://nas:99999", "http://nas:-1", "http://my nas:7878", "nas:7878"}) {
        EXPECT_THROW(HttpClient({base}), net::InvalidUrlError) << base;
        try {
            // EXPECT_THROW also accepts derived types, so it would still pass if InvalidUrlError
            // became a kind of HttpClientError. Catching that type first is what shows the two are
            // separate.
            HttpClient client({base});
        } catch (const net::HttpClientError&) {
            ADD_FAILURE() << base << " must not fail as an HttpClientError";
        } catch (const net::InvalidUrlError&) {
        }
    }
    EXPECT_NO_THROW(HttpClient({"http://:7878"})) << "an empty host fails only when a request is sent";
}

TEST_F(HttpClientTest, SendsTheDefaultHeadersOnEveryRequestEvenWhenEmpty) {
    auto http = client(net::Timeouts::all(5s), {{"X-Api-Key", ""}, {"Accept", "application/xml"}});
    // Two requests through one client show that the headers are not used up by the first.
    for (int i = 0; i < 2; ++i) loop_.run(http.get("/api/v3/tag"));
    loop_.run(http.aclose());
    const auto requests = radarr().requests();
    ASSERT_EQ(requests.size(), 2u);
    for (const auto& request : requests) {
        EXPECT_EQ(request.header("X-Api-Key"), "");
        EXPECT_EQ(request.header("Accept"), "application/xml");
    }
}

TEST_F(HttpClientTest, SendsOrderedEncodedQueriesAndReusesItsConnection) {
    auto http = client();
    radarr().answer("/library/sections/1/all", "<MediaContainer/>");
    const auto response = loop_.run(http.get("/library/sections/1/all", {{"viewCount>>", "0"}, {"includeGuids", "1"}}));
    EXPECT_EQ(response.status, 200u);
    EXPECT_EQ(response.body, "<MediaContainer/>");
    loop_.run(http.get("/api/v3/tag"));
    loop_.run(http.aclose());
    EXPECT_EQ(radarr().requests().at(0).target, "/library/sections/1/all?viewCount%3E%3E=0&includeGuids=1");
    // Both requests travelled over one connection, so the client kept it open after the first
    // answer.
    EXPECT_EQ(radarr().connections_accepted(), 1u);
}

// A redirect says where it points, as far as that can be told without a secret it may carry.
TEST(StatusRules, ARedirectNamesWhereItPointsWithoutItsQueryOrUserInformation) {
    const std::pair<const char*, std::string> cases[] = {
        {"https://127.0.0.1:7878/api/v3/movie", "https://127.0.0.1:7878/api/v3/movie"},
        {"https://user:secret@radarr.test/api?apikey=secret#x", "https://radarr.test/api"},
        {"/radarr/api/v3/movie?apikey=secret", "/radarr/api/v3/movie"},
        {"", "an address it does not give"},
        {"http://[::1", "an address it does not give"},
    };
    for (const auto& [location, says] : cases) {
        net::Response response{.status = 302, .service = "Radarr"};
        if (*location) response.headers.set(boost::beast::http::field::location, location);
        EXPECT_EQ(failure_text<net::RedirectError>([&] { response.judge(net::StatusRule::ok_or_none); }),
                  "Radarr answered with a redirect to " + says + ": check HTTPS and the URL base")
            << location;
    }
}

TEST_F(HttpClientTest, ReturnsRedirectsAndErrorStatusesWithoutFollowingOrRaising) {
    auto http = client();
    radarr().answer("/moved", "", 301);
    EXPECT_EQ(loop_.run(http.get("/moved")).status, 301u);
    const auto missing = loop_.run(http.get("/missing"));
    EXPECT_EQ(missing.status, 404u);
    // Following the redirect would have added a third request.
    EXPECT_EQ(radarr().requests().size(), 2u);

    const std::string address = radarr().base_url() + "/missing";
    // get returned the 404 as an ordinary response; the error arises only when judge is asked for
    // a success. The response has to remember its address, since the message names it.
    EXPECT_EQ(failure_text<net::HttpStatusError>([&] { missing.judge(net::StatusRule::success); }),
              "Client error '404 Not Found' for url '" + address + "'");
    loop_.run(http.aclose());
}

// What each rule makes of a status: the document, none, the client's status error, the status
// reported as itself, or a redirect, which no rule takes as none.
TEST(StatusRules, JudgeEachStatusAsTheRuleSays) {
    using net::StatusRule;
    enum Seen { document, none, status_error, reported, redirect };
    struct Case {
        unsigned status;
        Seen success, ok_only, ok_or_none;
    };
    const Case cases[] = {
        {200, document, document, document}, {201, document, reported, none},     {203, document, reported, none},
        {204, document, reported, none},     {301, redirect, redirect, redirect}, {308, redirect, redirect, redirect},
        {401, status_error, reported, none}, {500, status_error, reported, none},
    };
    const auto seen = [](unsigned status, StatusRule rule) {
        const net::Response response{.status = status, .service = "Radarr"};
        try {
            return response.judge(rule) ? document : none;
        } catch (const net::RedirectError& error) {
            EXPECT_EQ(error.status(), status);
            EXPECT_EQ(error.service(), "Radarr");
            return redirect;
        } catch (const net::HttpStatusError& error) {
            EXPECT_EQ(error.status(), status);
            return status_error;
        } catch (const OutsideError& error) {
            EXPECT_EQ(error.answered_status(), status);
            EXPECT_EQ(error.service(), "Radarr");
            return reported;
        }
    };
    for (const Case& c : cases) {
        EXPECT_EQ(seen(c.status, StatusRule::success), c.success) << c.status;
        EXPECT_EQ(seen(c.status, StatusRule::ok_only), c.ok_only) << c.status;
        EXPECT_EQ(seen(c.status, StatusRule::ok_or_none), c.ok_or_none) << c.status;
    }
}

TEST_F(HttpClientTest, ReadsLargeAnswersWhole) {
    // 20 << 20 is 20971520 bytes, within the 32 << 20 passed with the first request but above the
    // limit that holds when none is passed, as in the second.
    const std::string big(20 << 20, 'x');
    radarr().answer("/big", big);
    auto http = client();
    EXPECT_EQ(loop_.run(http.get("/big", {}, {}, 32 << 20)).body.size(), big.size());
    // Past what the caller says it can be, the answer is not held: a hostile server could send more.
    EXPECT_NE(failure_text<net::ProtocolError>([&] { loop_.run(http.get("/big")); }).find("is larger than"),
              std::string::npos);
    loop_.run(http.aclose());
}

TEST_F(HttpClientTest, TransportFailuresAreClientErrorsThatSayWhatHappened) {
    struct Case {
        const char* name;
        fake::Fault fault;
        std::string text;
    };
    const std::string address = radarr().base_url() + "/api/v3/movie";
    const Case cases[] = {
        {"dropped", {.drop = true}, "Server disconnected without sending an answer (" + address + ")"},
        {"truncated",
         {.body_fault = fake::BodyFault::truncated},
         "The connection closed before the answer was complete (" + address + ")"},
        {"slow", {.delay = 3s}, "Timed out after 100 ms waiting for the answer from " + address},
    };
    for (const auto& c : cases) {
        // Each case replaces the fault of the one before. The slow one waits 3 s against a limit
        // of 100 ms, so the time-out comes first by a wide margin.
        radarr().set_fault("/api/v3/movie", c.fault);
        // A new client for each case starts without a kept connection, whose loss would lead to a
        // second attempt.
        auto http = client(net::Timeouts::all(100ms));
        EXPECT_EQ(failure_text<net::HttpClientError>([&] { loop_.run(http.get("/api/v3/movie")); }), c.text) << c.name;
        loop_.run(http.aclose());
    }
    // The slow fault of the last case is still set, so this request times out as well, now to
    // check that the phase is the wait for an answer and not the connecting.
    auto http = client(net::Timeouts::all(100ms));
    try {
        loop_.run(http.get("/api/v3/movie"));
        ADD_FAILURE() << "no time-out";
    } catch (const net::TimeoutError& error) {
        EXPECT_EQ(error.phase(), net::Phase::read);
    }
}

// Each read of these answers is quick: what runs out is the pace the body must keep, or the time
// the whole answer may take.
TEST_F(HttpClientTest, AnAnswerTooSlowAsAWholeTimesOutWhateverEachReadTakes) {
    struct Case {
        const char* name;
        fake::Fault fault;
        net::Timeouts timeouts;
        std::string text;
    };
    const std::string address = radarr().base_url() + "/api/v3/movie";
    net::Timeouts paced = net::Timeouts::all(5s);
    paced.pace_window = 200ms;
    paced.pace_bytes = 1024;
    net::Timeouts bounded = net::Timeouts::all(5s);
    bounded.answer = 300ms;
    const Case cases[] = {
        {"a byte now and then",
         {.drip = 20ms},
         paced,
         "Timed out: the answer from " + address + " brought less than 1 KiB in 200 ms"},
        {"a slow link",
         {.bytes_per_second = 20 * 1024},
         bounded,
         "Timed out after 300 ms reading the answer from " + address},
    };
    for (const auto& c : cases) {
        radarr().set_fault("/api/v3/movie", c.fault);
        auto http = client(c.timeouts);
        EXPECT_EQ(failure_text<net::TimeoutError>([&] { loop_.run(http.get("/api/v3/movie")); }), c.text) << c.name;
        loop_.run(http.aclose());
    }
    radarr().clear_faults();
    auto http = client(paced);
    EXPECT_EQ(loop_.run(http.get("/api/v3/movie")).status, 200u) << "a body that keeps the pace is read whole";
    loop_.run(http.aclose());
}

// Headers a byte at a time: each byte comes well within a read's limit, all of them not.
TEST(HttpClientHeaders, HeadersDrippedInTimeOutAsOneRead) {
    asio::io_context io;
    asio::ip::tcp::acceptor acceptor(io, {asio::ip::make_address("127.0.0.1"), 0});
    const std::string address = "http://127.0.0.1:" + std::to_string(acceptor.local_endpoint().port());
    std::thread server([&] {
        asio::ip::tcp::socket socket = acceptor.accept();
        std::string request;
        boost::system::error_code ec;
        asio::read_until(socket, asio::dynamic_buffer(request), "\r\n\r\n", ec);
        // Ends on its own if the client waits for all of it.
        const std::string head = "HTTP/1.1 200 OK\r\nX-Padding: " + std::string(100, 'x');
        for (const char& byte : head) {
            std::this_thread::sleep_for(30ms);
            if (asio::write(socket, asio::buffer(&byte, 1), ec) == 0) break;
        }
    });
    Loop loop;
    HttpClient http({address, {}, net::Timeouts::all(300ms)});
    try {
        loop.run(http.get("/"));
        ADD_FAILURE() << "no time-out";
    } catch (const net::TimeoutError& error) {
        EXPECT_EQ(error.phase(), net::Phase::read);
        EXPECT_EQ(std::string(error.what()), "Timed out after 300 ms waiting for the answer from " + address + "/");
    }
    loop.run(http.aclose());
    server.join();
}

TEST_F(HttpClientTest, AKeptConnectionClosedByTheServerIsReplacedOnce) {
    auto http = client();
    // Leaves an open connection in the client, which the next request will try to reuse.
    loop_.run(http.get("/api/v3/tag"));
    radarr().set_fault("*", {.drop = true});
    EXPECT_THROW(loop_.run(http.get("/api/v3/tag")), net::ProtocolError);
    // The three are the first request, the attempt on the kept connection and one more on a new
    // connection. The fault drops that one too, and the failure is then passed on instead of being
    // tried again.
    EXPECT_EQ(radarr().requests().size(), 3u) << "the request is sent again on a new connection, once";
    loop_.run(http.aclose());
}

TEST(HttpClientConnect, RefusedUnreachableAndSlowConnectionsFailWithTheAddress) {
    Loop loop;
    const unsigned short port = closed_port();
    HttpClient refused({"http://127.0.0.1:" + std::to_string(port)});
    EXPECT_EQ(failure_text<net::ConnectError>([&] { loop.run(refused.get("/api/v3/system/status")); }),
              "Connection refused by 127.0.0.1:" + std::to_string(port));

    // The address is accepted when the client is built, so the missing host comes up only as the
    // request tries to connect.
    HttpClient no_host({"http://:7878"});
    EXPECT_EQ(failure_text<net::ConnectError>([&] { loop.run(no_host.get("/api/v3/system/status")); }),
              "No host in the address http://:7878/api/v3/system/status");

    // A listener with a full backlog never completes the handshake of a further connection.
    asio::io_context io;
    asio::ip::tcp::acceptor full(io, {asio::ip::make_address("127.0.0.1"), 0});
    full.listen(0);
    // Nobody accepts this connection, so it goes on occupying the backlog. It has to stay open
    // until the slow request below has failed.
    asio::ip::tcp::socket first(io);
    first.connect(full.local_endpoint());
    const std::string authority = "127.0.0.1:" + std::to_string(full.local_endpoint().port());
    HttpClient slow({"http://" + authority, {}, net::Timeouts::all(150ms)});
    try {
        loop.run(slow.get("/"));
        ADD_FAILURE() << "no time-out";
    } catch (const net::TimeoutError& error) {
        // The connect phase tells this apart from a server that accepts the connection and then
        // stays silent, which is reported as read.
        EXPECT_EQ(error.phase(), net::Phase::connect);
        EXPECT_EQ(std::string(error.what()), "Timed out after 150 ms connecting to " + authority);
    }
}

TEST_F(HttpClientTest, LogsOneLinePerRequestWithoutHeaderValues) {
    std::ostringstream lines;
    auto sink = std::make_shared<spdlog::sinks::ostream_sink_mt>(lines);
    const auto log = logger("http_client");
    // The sink writes into the local stream above, so it has to be taken off before the test ends.
    log->sinks().push_back(sink);
    auto http = client(net::Timeouts::all(5s), {{"X-Api-Key", "secret-key-4711"}});
    loop_.run(http.get("/api/v3/tag"));
    radarr().set_fault("*", {.drop = true});
    EXPECT_THROW(loop_.run(http.get("/api/v3/movie")), net::HttpClientError);
    loop_.run(http.aclose());
    // Removes the last sink in the list, which is right only as long as nothing adds another one
    // after it.
    log->sinks().pop_back();

    const std::string text = lines.str();
    // One line for the answered request and one for the failed one, so a failure is neither left
    // out nor logged twice.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 2) << text;
    // The fake does not know this key and answers 401, which still counts as an answer and is
    // logged with its status.
    EXPECT_NE(text.find("HTTP Request: GET " + radarr().base_url() + "/api/v3/tag \"HTTP/1.1 401 Unauthorized\""),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("HTTP Request: GET " + radarr().base_url() + "/api/v3/movie failed: "), std::string::npos);
    EXPECT_EQ(text.find("secret-key-4711"), std::string::npos);
}

TEST_F(HttpClientTest, HeaderValuesWithLineBreaksAreNotSent) {
    auto http = client(net::Timeouts::all(5s), {{"X-Api-Key", "abc\r\nX-Injected: 1"}});
    // A line break would end the header and let the rest of the value pass for a header of its
    // own. The message names the header but not its value.
    EXPECT_EQ(failure_text<net::ProtocolError>([&] { loop_.run(http.get("/api/v3/tag")); }),
              "The value of the header X-Api-Key holds a line break");
    // The refusal comes before anything is sent, so the server hears nothing.
    EXPECT_TRUE(radarr().requests().empty());
}

// A failed operation passes its failure on; the client's connections then go with the client.
TEST_F(HttpClientTest, UseThenCloseClosesAfterSuccessAndPassesAFailureOn) {
    auto http = client();
    // A coroutine lambda reaches its captures through the lambda object, so it is held in a named
    // variable that outlives the run.
    const auto working = [&]() -> asio::awaitable<int> { co_return (co_await http.get("/api/v3/tag")).status; };
    EXPECT_EQ(loop_.run(net::use_then_close(http, working)), 200);
    // Using a closed client is a mistake in the calling code, so it raises a logic_error and not
    // one of the client's network errors.
    EXPECT_THROW(loop_.run(http.get("/api/v3/tag")), std::logic_error) << "the client was closed";

    auto other = client();
    const auto failing = [&]() -> asio::awaitable<int> {
        // Makes a real request first, so that the client has already been used when the failure
        // comes.
        co_await other.get("/api/v3/tag");
        throw std::runtime_error("failed after the request");
    };
    // The caller gets the operation's own exception, not one that arises from the closing.
    EXPECT_THROW(loop_.run(net::use_then_close(other, failing)), std::runtime_error);
}
