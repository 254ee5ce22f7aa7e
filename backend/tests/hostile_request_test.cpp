// Requests a hostile page or program would send to the real backend: other spellings of the API
// paths, malformed HTTP, values meant to forge log lines or cut paths short.
#include "temp_dir.hpp"
#include "test_server.hpp"

#include <boost/json.hpp>
#include <gtest/gtest.h>

#include <fstream>

namespace fs = std::filesystem;
namespace bj = boost::json;
using namespace wayfold;
using boost::beast::http::verb;

namespace {

// Neither entry contains the word "radarr", so finding it in an answer means the stored settings
// came back, not the page.
const EmbeddedFile PAGE_FILES[] = {
    {"index.html", "<!doctype html><title>Wayfold</title>"},
    {"assets/index-3fa9c1.js", "console.log(1)"},
};

// Bytes in, everything the server sends until it closes out.
std::string raw_exchange(unsigned short port, const std::string& bytes) {
    // Only blocking calls are made on the socket, so this context never has to be run. Writing the
    // bytes directly lets a test send requests that an HTTP library would not produce.
    boost::asio::io_context io;
    boost::asio::ip::tcp::socket socket(io);
    socket.connect({boost::asio::ip::make_address("127.0.0.1"), port});
    boost::asio::write(socket, boost::asio::buffer(bytes));
    std::string out;
    // Passing ec to read_some makes the end of the connection stop the loop instead of throwing;
    // that last read adds zero bytes. The loop has no other exit, so a request must be one after
    // which the server closes.
    boost::system::error_code ec;
    char buffer[4096];
    while (!ec) out.append(buffer, socket.read_some(boost::asio::buffer(buffer), ec));
    return out;
}

// The fixture names config.json but does not create it. A test that saves nothing on purpose can
// therefore take the file's mere existence as proof that a request was stored.
class HostileRequests : public ::testing::Test {
protected:
    TempDir dir_;
    fs::path config_ = dir_.path() / "config.json";
    // Declared last because its initialiser needs config_, which in turn needs dir_.
    TestServer server_{context_for(config_, FrontendFiles::from_memory(PAGE_FILES))};
};

}  // namespace

// However the API path is spelt, a foreign page is refused and nothing it sends is stored; an
// answer that comes from the API is never cached.
TEST_F(HostileRequests, EverySpellingOfAnApiPathIsGuarded) {
    const std::string stored = R"({"radarr": {"host": "nas", "api_key": "k"}})";
    // Sent without Origin or Sec-Fetch-Site, so it is accepted. It is an ASSERT because with
    // nothing stored the later searches for "radarr" would pass without proving anything.
    ASSERT_EQ(http_post(server_.port(), "/api/settings", stored).result_int(), 200);
    // The file as the server wrote it is the reference, since its layout need not match the JSON
    // that was posted.
    const std::string before = read_file(config_);
    // Each header must be enough on its own to mark a request as foreign, so each is tried alone
    // before the pair with a "null" origin.
    const std::vector<std::vector<std::pair<std::string, std::string>>> foreign{
        {{"Origin", "http://evil.example"}},
        {{"Sec-Fetch-Site", "cross-site"}},
        {{"Origin", "null"}, {"Sec-Fetch-Site", "cross-site"}},
    };
    // The spellings mix percent escapes, dot segments, doubled slashes, letter case and trailing
    // characters. For example, %61 is "a", so /%61pi/settings decodes to /api/settings.
    for (const char* target :
         {"/%61pi/settings", "/a%70i/settings", "/ap%69/settings", "/%61%70%69/settings", "/api/%73ettings",
          "/./api/settings", "/api/./settings", "//api/settings", "/api/../api/settings", "/x/../api/settings",
          "/%2e/api/settings", "/%2E%2E/api/settings", "/API/settings", "/Api/Settings", "/api//settings",
          "/api/settings/", "/api/settings?", "/api/settings#x", "/api%2Fsettings"}) {
        for (const auto& headers : foreign) {
            const auto got = http_request(server_.port(), verb::get, target, {}, headers);
            // The body is judged rather than the status, because a spelling that is not taken for
            // an API path may answer 200 with the page.
            EXPECT_EQ(got.body().find("radarr"), std::string::npos)
                << target << " with " << headers[0].first << " answered " << got.result_int() << " " << got.body();
            const auto saved = http_request(server_.port(), verb::post, target, "{}", headers);
            EXPECT_NE(saved.result_int(), 200) << target << " with " << headers[0].first;
            // Read again after every POST, so a change is reported against the spelling and header
            // that caused it.
            EXPECT_EQ(read_file(config_), before) << target << " with " << headers[0].first;
        }
        // The same target without foreign headers. Not every spelling has to reach the settings,
        // so no-store is required only when they appear in the body, while nosniff is required
        // regardless.
        const auto plain = http_get(server_.port(), target);
        if (plain.body().find("radarr") != std::string::npos) {
            EXPECT_EQ(plain["Cache-Control"], "no-store") << target;
        }
        EXPECT_EQ(plain["X-Content-Type-Options"], "nosniff") << target;
    }
}

TEST_F(HostileRequests, CanonicalPathsStillReachTheApiAndThePage) {
    // An escape in the query string must not get an ordinary API request refused.
    for (const char* target : {"/api/settings", "/api/settings?x=%61", "/api/health"}) {
        const auto r = http_get(server_.port(), target);
        EXPECT_EQ(r.result_int(), 200) << target;
        EXPECT_EQ(r["Cache-Control"], "no-store") << target;
    }
    // The counterpart: escapes outside the API are still served, as with /caf%C3%A9, and /settings
    // without the /api prefix is a page path that must not be marked no-store.
    for (const char* target :
         {"/", "/movies", "/shows/12", "/assets/index-3fa9c1.js", "/settings?tab=plex", "/caf%C3%A9"}) {
        const auto r = http_get(server_.port(), target);
        EXPECT_EQ(r.result_int(), 200) << target;
        EXPECT_NE(r["Cache-Control"], "no-store") << target;
    }
}

// A request the server cannot read is answered 400 before the connection closes, and the answers
// the server writes before any routing carry the same protective headers as every other.
TEST_F(HostileRequests, MalformedRequestsAreRefusedWithTheCommonHeaders) {
    // Every case names the server's own host, so a refusal comes from the malformed part and not
    // from the host check.
    const std::string host = "Host: " + server_.host() + "\r\n";
    struct Case {
        std::string name, bytes;
        int status;
    };
    // Contradictory framing and broken syntax expect 400, transfer codings other than plain
    // chunked 501, and excess size 431 or 413. In "two lengths" the body {} fits the first length,
    // 2, but not the second, 3. The oversized body announces 999999999 bytes and sends one, so the
    // answer has to come from the declared length alone.
    for (const Case& c : std::vector<Case>{
             {"bare LF", "GET /api/health HTTP/1.1\n" + host + "\n", 400},
             {"two lengths",
              "POST /api/settings HTTP/1.1\r\n" + host +
                  "Content-Type: application/json\r\nContent-Length: 2\r\nContent-Length: 3\r\n\r\n{}",
              400},
             {"length and chunked",
              "POST /api/settings HTTP/1.1\r\n" + host +
                  "Content-Type: application/json\r\nContent-Length: 2\r\n"
                  "Transfer-Encoding: chunked\r\n\r\n2\r\n{}\r\n0\r\n\r\n",
              400},
             // Read as plain chunked, these would hand a compressed or mis-framed body to the API.
             {"gzip then chunked",
              "POST /api/settings HTTP/1.1\r\n" + host +
                  "Content-Type: application/json\r\nTransfer-Encoding: gzip, chunked\r\n\r\n"
                  "2\r\n{}\r\n0\r\n\r\n",
              501},
             {"codings on two lines",
              "POST /api/settings HTTP/1.1\r\n" + host +
                  "Content-Type: application/json\r\nTransfer-Encoding: gzip\r\n"
                  "Transfer-Encoding: chunked\r\n\r\n2\r\n{}\r\n0\r\n\r\n",
              501},
             {"identity",
              "POST /api/settings HTTP/1.1\r\n" + host +
                  "Content-Type: application/json\r\nTransfer-Encoding: identity\r\n\r\n{}",
              501},
             {"space in the header name", "GET /api/health HTTP/1.1\r\n" + host + "Bad Name: x\r\n\r\n", 400},
             {"no version", "GET /api/health\r\n" + host + "\r\n", 400},
             {"oversized header",
              "GET /api/health HTTP/1.1\r\n" + host + "X-Big: " + std::string(20 * 1024, 'a') + "\r\n\r\n", 431},
             {"oversized body", "POST /api/settings HTTP/1.1\r\n" + host + "Content-Length: 999999999\r\n\r\n{", 413},
         }) {
        const std::string answer = raw_exchange(server_.port(), c.bytes);
        // The raw text is checked from its first byte, so nothing may precede the status line.
        EXPECT_TRUE(answer.starts_with("HTTP/1.1 " + std::to_string(c.status))) << c.name << ": " << answer;
        EXPECT_NE(answer.find("X-Content-Type-Options: nosniff"), std::string::npos) << c.name;
        EXPECT_NE(answer.find("X-Frame-Options: DENY"), std::string::npos) << c.name;
    }
    // Several cases carry a {} body for the settings path; a file here would mean one of them got
    // through to be saved.
    EXPECT_FALSE(fs::exists(config_));
}

// Two Origin headers could be judged by one and trusted by the other: neither is trusted.
TEST_F(HostileRequests, ARequestWithTwoOriginsIsRefused) {
    const std::string own = "http://" + server_.host();
    // Both orders are needed: a check that looked only at the first Origin, or only at the last,
    // would accept one of the two.
    for (const auto& [first, second] :
         std::vector<std::pair<std::string, std::string>>{{own, "http://evil.example"}, {"http://evil.example", own}}) {
        // Connection: close lets raw_exchange return even if the request were accepted and
        // answered normally.
        const std::string bytes =
            "POST /api/settings HTTP/1.1\r\nHost: " + server_.host() + "\r\nOrigin: " + first +
            "\r\nOrigin: " + second +
            "\r\nContent-Type: application/json\r\nContent-Length: 2\r\nConnection: close\r\n\r\n{}";
        const std::string answer = raw_exchange(server_.port(), bytes);
        EXPECT_TRUE(answer.starts_with("HTTP/1.1 400")) << first << ": " << answer;
    }
    EXPECT_FALSE(fs::exists(config_));
}
