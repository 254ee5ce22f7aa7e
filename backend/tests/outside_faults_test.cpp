// Every endpoint that talks to Radarr, Sonarr or Plex, against every way those servers can fail:
// each endpoint answers as it promises, and the backend stays healthy after each fault.
#include "core/config.hpp"
#include "fake_support.hpp"
#include "temp_dir.hpp"
#include "test_server.hpp"

#include <boost/json.hpp>
#include <gtest/gtest.h>

#include <fstream>
#include <optional>

using namespace wayfold;
using namespace std::chrono_literals;
namespace bj = boost::json;

namespace {

enum class Server { radarr, sonarr, plex };

struct Endpoint {
    const char* target;
    Server server;
    bool connection_test = false;  // POST with the server's connection values; otherwise GET
};

const Endpoint ENDPOINTS[] = {
    {"/api/settings/test/radarr", Server::radarr, true},
    {"/api/settings/test/sonarr", Server::sonarr, true},
    {"/api/settings/test/plex", Server::plex, true},
    {"/api/movies?refresh=true", Server::radarr},
    {"/api/movies/tags", Server::radarr},
    {"/api/movies/multi-file", Server::radarr},
    {"/api/shows?refresh=true", Server::sonarr},
    {"/api/shows/tags", Server::sonarr},
    {"/api/shows/15/episodes", Server::sonarr},
    {"/api/plex/watched", Server::plex},
};

// How a fault shows to the backend: the exchange fails (with this text in its description), the
// server answers this status, it answers 200 with a body that is not the document, or it answers
// with a redirect, which every endpoint but a connection test reports as one.
enum class Seen { failure, status, broken_body, redirect };

struct Row {
    const char* name;
    fake::Fault fault;  // on every path of every server
    Seen seen;
    std::string detail;  // the failure's text, or the status
    bool refused = false;
};

// The outside servers' time-out in these tests; a slow server takes far longer. A server that
// drips its answer keeps each read far shorter, but brings too little in the window.
constexpr auto TIMEOUT = 300ms;
constexpr auto WINDOW = 600ms;

std::vector<Row> rows(const std::string& elsewhere) {
    return {
        {"refused", {}, Seen::failure, "Connection refused by 127.0.0.1:1", true},
        {"slow", {.delay = 20s}, Seen::failure, "Timed out after 300 ms waiting for the answer from"},
        {"401", {.status = 401, .body = "Unauthorized"}, Seen::status, "401"},
        {"500", {.status = 500, .body = "boom"}, Seen::status, "500"},
        {"malformed", {.body_fault = fake::BodyFault::malformed}, Seen::broken_body, ""},
        {"truncated", {.body_fault = fake::BodyFault::truncated}, Seen::failure, "closed before the answer was"},
#ifdef _WIN32
        // Windows words a reset its own way, and Wine hands it over as the connection's end.
        {"reset", {.body_fault = fake::BodyFault::reset}, Seen::failure, ""},
#else
        {"reset", {.body_fault = fake::BodyFault::reset}, Seen::failure, "Connection reset"},
#endif
        {"redirect", {.redirect = elsewhere}, Seen::redirect, "302"},
        {"drip",
         {.drip = 20ms},
         Seen::failure,
         "brought less than 64 KiB in " + std::to_string(WINDOW.count()) + " ms"},
    };
}

const char* service_name(Server server) {
    return server == Server::radarr ? "Radarr" : server == Server::sonarr ? "Sonarr" : "Plex";
}

// The start of the fault's body the Radarr test quotes.
std::string status_text(const Row& row) { return "HTTP " + row.detail + ": " + row.fault.body; }

void expect_answer(const Endpoint& endpoint, const Row& row, const TestResponse& r) {
    const std::string target = endpoint.target;
    const bool tags = target.ends_with("/tags");
    const std::string unavailable = std::string(service_name(endpoint.server)) + " unavailable: ";
    const auto detail = [&] { return std::string(bj::parse(r.body()).at("detail").as_string()); };

    if (endpoint.connection_test) {
        ASSERT_EQ(r.result_int(), 200);
        const bool connected = row.seen == Seen::broken_body;  // the test looks at the status alone
        if (endpoint.server != Server::radarr || connected) {
            EXPECT_EQ(r.body(), connected ? R"({"connected":true})" : R"({"connected":false})");
        } else {
            const bj::value answer = bj::parse(r.body());
            EXPECT_EQ(answer.at("connected"), false);
            const std::string error(answer.at("error").as_string());
            if (row.seen == Seen::status || row.seen == Seen::redirect)
                EXPECT_EQ(error, status_text(row));
            else
                EXPECT_NE(error.find(row.detail), std::string::npos) << error;
        }
    } else if (row.seen == Seen::redirect) {
        // A server that answers elsewhere may well have something there: never read as nothing.
        const std::string where =
            service_name(endpoint.server) + std::string(" answered with a redirect to ") + row.fault.redirect + "/";
        EXPECT_EQ(r.result_int(), 502);
        EXPECT_TRUE(detail().starts_with(unavailable)) << r.body();
        EXPECT_NE(detail().find(where), std::string::npos) << r.body();
        EXPECT_TRUE(detail().ends_with(": check HTTPS and the URL base")) << r.body();
    } else if (endpoint.server == Server::plex) {
        // The fault is on every path: the section list fails first, so there is nothing to read.
        EXPECT_EQ(r.result_int(), 200);
        EXPECT_EQ(r.body(), R"({"movies":[],"episodes":[]})");
    } else if (row.seen == Seen::broken_body) {
        ASSERT_EQ(r.result_int(), 502) << r.body();
        EXPECT_TRUE(detail().starts_with(unavailable)) << r.body();
        EXPECT_NE(detail().find(" is not valid JSON: "), std::string::npos) << r.body();
    } else if (row.seen == Seen::status && tags) {
        EXPECT_EQ(r.result_int(), 200);
        EXPECT_EQ(r.body(), "[]");
    } else if (row.seen == Seen::status && target == "/api/movies/multi-file") {
        EXPECT_EQ(r.result_int(), 502);
        EXPECT_EQ(detail(), "Radarr error: " + row.detail);
    } else {
        ASSERT_EQ(r.result_int(), 502) << r.body();
        EXPECT_TRUE(detail().starts_with(unavailable)) << r.body();
        EXPECT_NE(detail().find(row.detail), std::string::npos) << r.body();
    }
}

// The most memory the process has held, in KiB, since the last reset_peak_memory(); none where
// the system does not tell.
std::optional<long> peak_memory_kib() {
#ifdef __linux__
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.starts_with("VmHWM:")) return std::stol(line.substr(6));
#endif
    return std::nullopt;
}

// AddressSanitizer keeps up to 256 MiB of freed memory aside before using it again.
#if defined(__SANITIZE_ADDRESS__)
constexpr long SET_ASIDE_KIB = 256 * 1024;
#else
constexpr long SET_ASIDE_KIB = 0;
#endif

void reset_peak_memory() {
#ifdef __linux__
    std::ofstream("/proc/self/clear_refs") << "5";
#endif
}

class OutsideFaults : public ::testing::Test {
protected:
    // Sets the row's fault on every server, asks every endpoint, and checks each answer and the
    // backend's health after it.
    void try_row(const Row& row) {
        SCOPED_TRACE(row.name);
        refused_ = row.refused;
        save_settings();
        for (Server server : {Server::radarr, Server::sonarr, Server::plex}) service(server).set_fault("*", row.fault);
        reset_peak_memory();
        const auto before = peak_memory_kib();
        for (const Endpoint& endpoint : ENDPOINTS) {
            SCOPED_TRACE(endpoint.target);
            expect_answer(endpoint, row, ask(endpoint));
            const auto health = http_get(app_.port(), "/api/health");
            EXPECT_EQ(health.result_int(), 200);
            EXPECT_EQ(health.body(), R"({"status":"ok"})");
        }
        if (before) {
            EXPECT_LT(*peak_memory_kib() - *before, 128 * 1024 + SET_ASIDE_KIB) << "KiB more at the peak";
        }
        for (Server server : {Server::radarr, Server::sonarr, Server::plex}) service(server).clear_faults();
    }

    void save_settings() {
        AppConfig config;
        config.radarr = {"127.0.0.1", port(Server::radarr), API_KEY, ""};
        config.sonarr = {"127.0.0.1", port(Server::sonarr), API_KEY, ""};
        config.plex = {"127.0.0.1", port(Server::plex), PLEX_TOKEN};
        save_config(dir_.path() / "config.json", config);
    }
    fake::FakeService& service(Server server) {
        return server == Server::radarr ? fake_.radarr() : server == Server::sonarr ? fake_.sonarr() : fake_.plex();
    }
    std::uint16_t port(Server server) { return refused_ ? 1 : service(server).port(); }
    TestResponse ask(const Endpoint& endpoint) {
        if (!endpoint.connection_test) return http_get(app_.port(), endpoint.target);
        return http_post(app_.port(), endpoint.target,
                         R"({"host": "127.0.0.1", "port": )" + std::to_string(port(endpoint.server)) +
                             R"(, "api_key": ")" + API_KEY + R"(", "token": ")" + PLEX_TOKEN + R"("})");
    }

    static AppContext with_short_timeouts(AppContext context) {
        context.outside_timeouts = net::Timeouts::all(TIMEOUT);
        context.outside_timeouts->pace_window = WINDOW;
        return context;
    }

    fake::FakeMediaServer fake_{fake_options()};
    fake::FakeMediaServer elsewhere_{fake_options()};  // where redirects point: never to be reached
    TempDir dir_;
    TestServer app_{with_short_timeouts(context_for(dir_.path() / "config.json"))};
    bool refused_ = false;
};

}  // namespace

TEST_F(OutsideFaults, EveryEndpointAnswersAsItPromisesWhateverItsServerDoes) {
    for (const Row& row : rows(elsewhere_.radarr().base_url())) try_row(row);
    for (auto* service : {&elsewhere_.radarr(), &elsewhere_.sonarr(), &elsewhere_.plex()})
        EXPECT_EQ(service->connections_accepted(), 0u) << "a redirect was followed";
}

// Alone, as it reads a GiB from each catalogue before giving up: memory stays bounded meanwhile.
TEST_F(OutsideFaults, AnEndlessAnswerIsCutOffWithoutBeingHeld) {
    try_row({"endless", {.body_fault = fake::BodyFault::endless}, Seen::failure, "is larger than"});
}

// What each endpoint makes of each status its server may answer with, the usual body kept for
// 200 and 203: only 200 is the document everywhere but in the catalogue lists, which read any
// 2xx on as the list.
TEST_F(OutsideFaults, EachEndpointJudgesItsServersStatusByItsOwnRule) {
    enum Gets {
        answer,         // 200 with the answer given when the server answers 200
        empty,          // 200 with nothing in it
        not_connected,  // the connection test fails
        unavailable,    // 502 "<server> unavailable: " and the client's text naming the status
        status_error,   // 502 "<server> error: <status>"
        broken,         // 502 "<server> unavailable: ": no body is no list
        elsewhere,      // 502 "<server> unavailable: ", naming where the redirect points
    };
    const unsigned statuses[] = {200, 203, 204, 301, 401, 500};
    struct Case {
        const Endpoint& endpoint;
        Gets gets[std::size(statuses)];
    };
    const Gets nc = not_connected, un = unavailable;
    const Case cases[] = {
        {ENDPOINTS[0], {answer, nc, nc, nc, nc, nc}},
        {ENDPOINTS[1], {answer, nc, nc, nc, nc, nc}},
        {ENDPOINTS[2], {answer, nc, nc, nc, nc, nc}},
        {ENDPOINTS[3], {answer, answer, broken, elsewhere, un, un}},
        {ENDPOINTS[4], {answer, empty, empty, elsewhere, empty, empty}},
        {ENDPOINTS[5], {answer, status_error, status_error, elsewhere, status_error, status_error}},
        {ENDPOINTS[6], {answer, answer, broken, elsewhere, un, un}},
        {ENDPOINTS[7], {answer, empty, empty, elsewhere, empty, empty}},
        {ENDPOINTS[8], {answer, answer, broken, elsewhere, un, un}},
        {ENDPOINTS[9], {answer, empty, empty, elsewhere, empty, empty}},
    };
    static_assert(std::size(cases) == std::size(ENDPOINTS));
    save_settings();
    std::vector<std::string> answers;
    for (const Case& c : cases) {
        const auto r = ask(c.endpoint);
        EXPECT_EQ(r.result_int(), 200) << c.endpoint.target << ": " << r.body();
        answers.push_back(r.body());
    }
    for (std::size_t column = 0; column < std::size(statuses); ++column) {
        const unsigned status = statuses[column];
        const std::string code = std::to_string(status);
        fake::Fault fault{.status = status, .body = "refused"};
        if (status == 200 || status == 203) fault = {.status = status, .keep_body = true};
        if (status == 204) fault = {.status = status};
        if (status == 301) fault = {.status = status, .redirect = elsewhere_.radarr().base_url()};
        for (Server server : {Server::radarr, Server::sonarr, Server::plex}) service(server).set_fault("*", fault);
        for (std::size_t row = 0; row < std::size(cases); ++row) {
            const Endpoint& endpoint = cases[row].endpoint;
            SCOPED_TRACE(std::string(endpoint.target) + " at " + code);
            const auto r = ask(endpoint);
            const std::string name = service_name(endpoint.server);
            const auto detail = [&] { return std::string(bj::parse(r.body()).at("detail").as_string()); };
            switch (cases[row].gets[column]) {
                case answer:
                    EXPECT_EQ(r.result_int(), 200);
                    EXPECT_EQ(r.body(), answers[row]);
                    break;
                case empty:
                    EXPECT_EQ(r.result_int(), 200);
                    EXPECT_EQ(r.body(), endpoint.server == Server::plex ? R"({"movies":[],"episodes":[]})" : "[]");
                    break;
                case not_connected:
                    EXPECT_EQ(r.result_int(), 200);
                    EXPECT_EQ(bj::parse(r.body()).at("connected"), false) << r.body();
                    if (endpoint.server == Server::radarr) {
                        EXPECT_TRUE(bj::parse(r.body()).at("error").as_string().starts_with("HTTP " + code + ": "));
                    }
                    break;
                case unavailable:
                    ASSERT_EQ(r.result_int(), 502) << r.body();
                    EXPECT_TRUE(detail().starts_with(name + " unavailable: ")) << r.body();
                    EXPECT_NE(detail().find("'" + code + " "), std::string::npos) << r.body();
                    break;
                case status_error:
                    ASSERT_EQ(r.result_int(), 502) << r.body();
                    EXPECT_EQ(detail(), name + " error: " + code);
                    break;
                case broken:
                    ASSERT_EQ(r.result_int(), 502) << r.body();
                    EXPECT_TRUE(detail().starts_with(name + " unavailable: ")) << r.body();
                    EXPECT_TRUE(detail().ends_with(" is not valid JSON: incomplete JSON")) << r.body();
                    break;
                case elsewhere:
                    ASSERT_EQ(r.result_int(), 502) << r.body();
                    EXPECT_TRUE(detail().starts_with(name + " unavailable: ")) << r.body();
                    EXPECT_NE(
                        detail().find(name + " answered with a redirect to " + elsewhere_.radarr().base_url() + "/"),
                        std::string::npos)
                        << r.body();
                    break;
            }
        }
        for (Server server : {Server::radarr, Server::sonarr, Server::plex}) service(server).clear_faults();
    }
}
