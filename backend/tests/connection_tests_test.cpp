// POST /api/settings/test/{radarr,sonarr,plex} through the application, against the fake server.
#include "fake_support.hpp"
#include "temp_dir.hpp"
#include "test_server.hpp"

#include <boost/json.hpp>
#include <gtest/gtest.h>

using namespace wayfold;
namespace bj = boost::json;

namespace {

class ConnectionTests : public ::testing::Test {
protected:
    TestResponse post(const std::string& server, const std::string& body) {
        return http_post(app_.port(), "/api/settings/test/" + server, body);
    }
    TestResponse check(const std::string& server, const std::string& body) {
        return http_post(app_.port(), "/api/settings/check/" + server, body);
    }
    std::string port(fake::FakeService& service) const { return std::to_string(service.port()); }

    fake::FakeMediaServer fake_{fake_options()};
    TempDir dir_;
    TestServer app_{context_for(dir_.path() / "config.json")};
};

}  // namespace

TEST_F(ConnectionTests, AnswerConnectedForReachableServersWithTheRightKeys) {
    const std::string radarr =
        R"({"host": "127.0.0.1", "port": )" + port(fake_.radarr()) + R"(, "api_key": "fake-api-key"})";
    auto r = post("radarr", radarr);
    EXPECT_EQ(r.result_int(), 200);
    EXPECT_EQ(r.body(), R"({"connected":true})");

    r = post("sonarr",
             R"({"host": "127.0.0.1", "port": ")" + port(fake_.sonarr()) + R"(", "api_key": "fake-api-key"})");
    EXPECT_EQ(r.body(), R"({"connected":true})") << "a port given as a text of digits is taken";
    EXPECT_EQ(fake_.sonarr().requests().at(0).target, "/api/v3/system/status") << "no base_url: no path prefix";

    r = post("plex", R"({"host": "127.0.0.1", "port": )" + port(fake_.plex()) + R"(, "token": "fake-plex-token"})");
    EXPECT_EQ(r.body(), R"({"connected":true})");
    // The folder started without a config.json, so its absence here shows that the tested values
    // were not saved.
    EXPECT_FALSE(std::filesystem::exists(dir_.path() / "config.json")) << "the tests neither read nor write settings";
}

TEST_F(ConnectionTests, RejectedOrUnreachableServersAnswerNotConnected) {
    // A failed connection is still a 200 answer, with the outcome in the body. Radarr's gives the
    // reason, while Sonarr's and Plex's hold the flag alone.
    auto r = post("radarr", R"({"host": "127.0.0.1", "port": )" + port(fake_.radarr()) + R"(, "api_key": "wrong"})");
    EXPECT_EQ(r.body(), R"({"connected":false,"error":"HTTP 401: "})");
    // Nothing is expected to listen on port 1, so the connection is refused at once rather than
    // timing out.
    r = post("radarr", R"({"host": "127.0.0.1", "port": 1, "api_key": "k", "base_url": ""})");
    EXPECT_EQ(r.result_int(), 200);
    EXPECT_EQ(r.body(), R"({"connected":false,"error":"Connection refused by 127.0.0.1:1"})");

    r = post("sonarr", R"({"host": "127.0.0.1", "port": 1, "api_key": "k"})");
    EXPECT_EQ(r.body(), R"({"connected":false})");
    r = post("plex", R"({"host": "127.0.0.1", "port": )" + port(fake_.plex()) + R"(, "token": "wrong"})");
    EXPECT_EQ(r.body(), R"({"connected":false})");
}

TEST_F(ConnectionTests, InvalidRequestsAre422AndSendNothing) {
    const std::string p = port(fake_.radarr());
    // Faults that make the request itself unacceptable: a required member left out, a port that is
    // empty or no number, an oversized key, or control characters in a host or key. Where the port
    // is a live fake's, a request that slipped through would show in that fake's list.
    const std::pair<const char*, std::string> cases[] = {
        {"radarr", R"({"host": "127.0.0.1", "port": )" + p + "}"},
        {"radarr", R"({"host": "127.0.0.1", "port": "", "api_key": "fake-api-key"})"},
        {"radarr", R"({"host": "127.0.0.1", "port": "78x", "api_key": "fake-api-key"})"},
        {"sonarr", R"({"port": 8989, "api_key": "fake-api-key"})"},
        {"plex", R"({"host": "127.0.0.1", "port": )" + port(fake_.plex()) + "}"},
        // Text no request could carry: a key of 100 KB once answered 500.
        {"radarr",
         R"({"host": "127.0.0.1", "port": )" + p + R"(, "api_key": ")" + std::string(100 * 1024, 'k') + "\"}"},
        {"radarr", R"({"host": "127.0.0.1\u0000evil", "port": )" + p + R"(, "api_key": "fake-api-key"})"},
        {"plex", R"({"host": "nas\nX-Injected: 1", "port": )" + p + R"(, "token": "t"})"},
        {"sonarr", R"({"host": "127.0.0.1", "port": 8989, "api_key": "fake\r\nX-Injected: 1"})"},
        {"plex", R"({"host": "127.0.0.1", "port": )" + port(fake_.plex()) + R"(, "token": "t\u0000"})"},
    };
    for (const auto& [server, body] : cases) {
        const auto r = post(server, body);
        EXPECT_EQ(r.result_int(), 422) << server << " " << body;
    }
    EXPECT_TRUE(fake_.radarr().requests().empty());
    EXPECT_TRUE(fake_.plex().requests().empty());
}

// Values that cannot name a server, or would carry the key to another port or host, are refused as
// the settings would refuse them, with the field named; nothing is sent anywhere.
TEST_F(ConnectionTests, ValuesThatCannotNameAServerAre422NamingTheField) {
    boost::asio::io_context io;
    boost::asio::ip::tcp::acceptor trap(io, {boost::asio::ip::make_address("127.0.0.1"), 0});
    trap.non_blocking(true);
    const std::string trap_port = std::to_string(trap.local_endpoint().port());
    const std::string p = port(fake_.radarr());
    struct Case {
        std::string host;
        std::string port;
        std::string base_url;
        std::string field;
    };
    for (const Case& c : std::vector<Case>{
             {"", p, "", "host"},
             {"nas box", p, "", "host"},
             {"nas#x", p, "", "host"},
             {"127.0.0.1:" + trap_port + "/x?", p, "", "host"},
             {"user@127.0.0.1", p, "", "host"},
             {"127.0.0.1:" + trap_port, p, "", "host"},  // disagrees with the port field
             {"ftp://127.0.0.1", p, "", "host"},
             {"127.0.0.1", "0", "", "port"},
             {"127.0.0.1", "65536", "", "port"},
             {"127.0.0.1", "-1", "", "port"},
             {"127.0.0.1", "9223372036854775807", "", "port"},
             {"127.0.0.1", p, "radarr", "base_url"},
             {"127.0.0.1", p, "@127.0.0.1:" + trap_port, "base_url"},
             {"127.0.0.1", p, "http://127.0.0.1:" + trap_port + "/", "base_url"},
             {"127.0.0.1", p, "//127.0.0.1:" + trap_port + "/", "base_url"},
             {"127.0.0.1", p, "/radarr?x=1", "base_url"},
             {"127.0.0.1", p, "/radarr#x", "base_url"},
             {"127.0.0.1", p, "/rad arr", "base_url"},
             {"127.0.0.1", p, "/a\r\nX-Evil: 1", "base_url"},
         }) {
        for (const char* server : {"radarr", "sonarr", "plex"}) {
            if (c.field == "base_url" && std::string(server) == "plex") continue;
            bj::object body{{"host", c.host}, {"port", c.port}, {"api_key", "k"}, {"token", "t"}};
            if (!c.base_url.empty()) body["base_url"] = c.base_url;
            const auto r = post(server, bj::serialize(body));
            SCOPED_TRACE(testing::Message() << server << " " << c.host << " " << c.port << " " << c.base_url);
            ASSERT_EQ(r.result_int(), 422) << r.body();
            const auto detail = bj::parse(r.body()).at("detail").at(0);
            EXPECT_EQ(detail.at("loc"), (bj::array{"body", bj::string(c.field)}));
            EXPECT_TRUE(detail.at("msg").as_string().starts_with("Value error, ")) << r.body();
        }
    }
    // Plex takes no base path: one pasted with its address is refused, not dropped.
    const auto r = post("plex", R"({"host": "http://127.0.0.1:)" + port(fake_.plex()) + R"(/web", "port": )" +
                                    port(fake_.plex()) + R"(, "token": "t"})");
    EXPECT_EQ(r.result_int(), 422);
    EXPECT_NE(r.body().find("no base path"), std::string::npos) << r.body();
    boost::system::error_code ec;
    trap.accept(ec);
    EXPECT_EQ(ec, boost::asio::error::would_block) << "a request reached another port";
    EXPECT_TRUE(fake_.radarr().requests().empty());
    EXPECT_TRUE(fake_.plex().requests().empty());
}

// A whole address pasted into the host is tried as the save would store it.
TEST_F(ConnectionTests, APastedAddressIsTriedSplit) {
    const std::string p = port(fake_.sonarr());
    auto r = post("sonarr",
                  R"({"host": "http://127.0.0.1:)" + p + R"(/", "port": )" + p + R"(, "api_key": "fake-api-key"})");
    EXPECT_EQ(r.body(), R"({"connected":true})");
    r = post("radarr", R"({"host": "127.0.0.1:)" + port(fake_.radarr()) + R"(/radarr", "port": )" +
                           port(fake_.radarr()) + R"(, "api_key": "fake-api-key"})");
    EXPECT_EQ(r.result_int(), 200) << r.body();
    ASSERT_EQ(fake_.radarr().requests().size(), 1u);
    EXPECT_EQ(fake_.radarr().requests().at(0).target, "/radarr/api/v3/system/status");
}

TEST_F(ConnectionTests, BaseUrlsThatArePathsAreAccepted) {
    for (const char* base : {"", "/", "/radarr", "/radarr/", "/caf%C3%A9"}) {
        const auto r = post("radarr", R"({"host": "127.0.0.1", "port": )" + port(fake_.radarr()) +
                                          R"(, "api_key": "fake-api-key", "base_url": ")" + base + R"("})");
        const auto answer = bj::parse(r.body());
        ASSERT_TRUE(answer.at("connected").is_bool()) << base << ": " << r.body();
        // Either value of connected passes, since this test is about the path being accepted, not
        // about what the fake serves under it. contains comes first because at throws on a missing
        // member.
        EXPECT_FALSE(answer.as_object().contains("error") && answer.at("error").as_string().starts_with("Invalid"))
            << base << ": " << r.body();
    }
}

// A hostile server answering a connection test with a huge or endless body: the test reads a few
// KiB at most and answers not connected.
TEST_F(ConnectionTests, AHugeOrEndlessAnswerIsNotHeld) {
    // Three ways to frame a body: a declared length of 268435456 bytes (256 MiB), chunks without a
    // last one, and a body that ends only when the connection closes. A limit that looked at the
    // declared length alone would miss the other two.
    for (const std::string head :
         {"HTTP/1.1 200 OK\r\nContent-Length: 268435456\r\n\r\n",
          "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n", "HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n"}) {
        boost::asio::io_context io;
        boost::asio::ip::tcp::acceptor listener(io, {boost::asio::ip::make_address("127.0.0.1"), 0});
        const auto hostile_port = listener.local_endpoint().port();
        std::thread hostile([&] {
            for (int i = 0; i < 2; ++i) {  // Plex asks twice
                boost::asio::ip::tcp::socket socket(io);
                listener.accept(socket);
                char request[4096];
                boost::system::error_code ec;
                socket.read_some(boost::asio::buffer(request), ec);
                boost::asio::write(socket, boost::asio::buffer(head), ec);
                const bool chunked = head.find("chunked") != std::string::npos;
                // Chunk sizes are written in hex, so 10000 announces the 0x10000 (65536) bytes
                // that follow; 4096 such pieces make the 256 MiB.
                const std::string piece =
                    chunked ? "10000\r\n" + std::string(0x10000, 'x') + "\r\n" : std::string(0x10000, 'x');
                // Until the client hangs up, up to 256 MiB.
                for (int k = 0; k < 4096 && !ec; ++k) boost::asio::write(socket, boost::asio::buffer(piece), ec);
                if (!ec) return;
            }
        });
        for (const char* server : {"radarr", "plex"}) {
            const auto r = post(server, R"({"host": "127.0.0.1", "port": )" + std::to_string(hostile_port) +
                                            R"(, "api_key": "k", "token": "t"})");
            EXPECT_FALSE(bj::parse(r.body()).at("connected").as_bool()) << server << " " << head << r.body();
            // Plex's answer to a failed connection carries no reason, so the size limit is looked
            // for in Radarr's alone.
            if (std::string(server) == "radarr") {
                EXPECT_NE(r.body().find("is larger than"), std::string::npos) << r.body();
            }
        }
        // The thread uses head, io and listener by reference, so it must end before they go out of
        // scope.
        hostile.join();
    }
}

// The check routes say why for every server, in words a person can act on; the test routes keep
// their answers.
TEST_F(ConnectionTests, TheChecksSayWhyForAllThreeServers) {
    struct Case {
        const char* name;
        const char* server;
        unsigned short port;
        std::string secret;
        fake::Fault fault;  // on every path of the server's fake
        std::string says;   // empty: connected
    };
    const Case cases[] = {
        {"reachable", "sonarr", fake_.sonarr().port(), API_KEY, {}, ""},
        {"reachable", "plex", fake_.plex().port(), PLEX_TOKEN, {}, ""},
        {"nothing listens", "sonarr", 1, API_KEY, {}, "Connection refused by 127.0.0.1:1"},
        {"wrong key", "sonarr", fake_.sonarr().port(), "wrong", {}, "Wrong API key (401)"},
        {"wrong key", "radarr", fake_.radarr().port(), "wrong", {}, "Wrong API key (401)"},
        {"wrong token", "plex", fake_.plex().port(), "wrong", {}, "Wrong token (401)"},
        {"not Plex", "plex", fake_.sonarr().port(), PLEX_TOKEN, {}, "Not a Plex server"},
        {"a redirect to https",
         "plex",
         fake_.plex().port(),
         PLEX_TOKEN,
         {.redirect = "https://127.0.0.1:32443"},
         "This server asks for HTTPS: switch it on"},
        {"a redirect to https",
         "radarr",
         fake_.radarr().port(),
         API_KEY,
         {.status = 301, .redirect = "https://user:secret@127.0.0.1:7443"},
         "This server asks for HTTPS: switch it on"},
        {"a redirect elsewhere",
         "sonarr",
         fake_.sonarr().port(),
         API_KEY,
         {.status = 308, .redirect = "http://127.0.0.1:9"},
         "Sonarr answered with a redirect to http://127.0.0.1:9/api/v3/system/status: check HTTPS and the URL base"},
        {"an error status",
         "radarr",
         fake_.radarr().port(),
         API_KEY,
         {.status = 500, .body = "boom"},
         "HTTP 500: boom"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.server) + ": " + c.name);
        for (fake::FakeService* service : {&fake_.radarr(), &fake_.sonarr(), &fake_.plex()}) {
            service->clear_faults();
            service->set_fault("*", c.fault);
        }
        bj::object body{{"host", "127.0.0.1"}, {"port", c.port}};
        body[c.server == std::string("plex") ? "token" : "api_key"] = c.secret;
        const auto r = check(c.server, bj::serialize(body));
        ASSERT_EQ(r.result_int(), 200) << r.body();
        EXPECT_EQ(bj::parse(r.body()), c.says.empty() ? bj::value(bj::object{{"connected", true}})
                                                      : bj::value(bj::object{{"connected", false}, {"error", c.says}}));
        EXPECT_EQ(r.body().find("secret"), std::string::npos);
        if (c.server != std::string("radarr")) {
            EXPECT_EQ(post(c.server, bj::serialize(body)).body(),
                      c.says.empty() ? R"({"connected":true})" : R"({"connected":false})")
                << "the test route says no more than it did";
        }
    }
}
