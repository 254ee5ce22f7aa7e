// The shell's one exchange with its backend, against a stand-in on loopback answering each way a
// server may.
#include "loopback_http.hpp"

#include "loopback_backend.hpp"

#include <gtest/gtest.h>

using namespace std::chrono_literals;
using namespace wayfold::shell;
using namespace wayfold::shell::testing;

namespace {

TEST(LoopbackHttp, ReadsWholeAndChunkedAnswersAndRefusesWhatIsNoShortAnswer) {
    const std::string activity = R"({"copying":[{"id":"movie-1","label":"Heat"}]})";
    const std::string too_long = "[" + std::string(70 * 1024, ' ') + "]";
    struct Case {
        const char* name;
        std::optional<std::string> sent;
        std::optional<HttpAnswer> read;
    };
    for (const auto& [name, sent, read] : {
             Case{"whole", whole_answer(200, activity), HttpAnswer{200, activity}},
             Case{"in chunks", chunked_answer(200, activity), HttpAnswer{200, activity}},
             Case{"empty", "HTTP/1.1 204 No Content\r\nConnection: close\r\n\r\n", HttpAnswer{204, ""}},
             Case{"to the close", "HTTP/1.1 404 Not Found\r\nConnection: close\r\n\r\n{}", HttpAnswer{404, "{}"}},
             Case{"cut short", "HTTP/1.1 200 OK\r\nContent-Length: 40\r\n\r\n{\"copying\":[", std::nullopt},
             Case{"longer than an answer is", whole_answer(200, too_long), std::nullopt},
             Case{"longer in chunks", chunked_answer(200, too_long), std::nullopt},
             Case{"no HTTP", "SSH-2.0-OpenSSH_9.2\r\n", std::nullopt},
             Case{"silent", std::nullopt, std::nullopt},
         }) {
        LoopbackBackend backend([&](const LoopbackBackend::Request&) { return sent; });
        const auto answer =
            exchange_on_loopback(backend.port(), loopback_request("GET", backend.port(), "/api/queue/activity"), 500ms);
        ASSERT_EQ(answer.has_value(), read.has_value()) << name;
        if (!read) continue;
        EXPECT_EQ(answer->status, read->status) << name;
        EXPECT_EQ(answer->body, read->body) << name;
        EXPECT_EQ(backend.requests(), std::vector<std::string>{"GET /api/queue/activity"}) << name;
    }
}

TEST(LoopbackHttp, SendsTheBodyAndGetsNothingWhereNoServerListens) {
    LoopbackBackend backend([&](const LoopbackBackend::Request&) { return whole_answer(200, "{}"); });
    const auto answer = exchange_on_loopback(
        backend.port(), loopback_request("POST", backend.port(), "/api/queue/stop", R"({"when":"now"})"), 500ms);
    ASSERT_TRUE(answer);
    EXPECT_EQ(backend.requests(), std::vector<std::string>{R"(POST /api/queue/stop {"when":"now"})"});

    std::uint16_t closed_port = 0;
    {
        LoopbackBackend gone([](const LoopbackBackend::Request&) { return whole_answer(200, "{}"); });
        closed_port = gone.port();
    }
    EXPECT_FALSE(exchange_on_loopback(closed_port, loopback_request("GET", closed_port, "/api/health"), 500ms));
}

}  // namespace
