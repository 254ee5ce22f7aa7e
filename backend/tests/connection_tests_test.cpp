// POST /api/settings/test/{radarr,sonarr,plex} through the application, against the fake server.
#include "fake_support.hpp"
#include "temp_dir.hpp"
#include "test_server.hpp"

#include <gtest/gtest.h>

using namespace wayfold;

namespace {

class ConnectionTests : public ::testing::Test {
protected:
    TestResponse post(const std::string& server, const std::string& body) {
        return http_post(app_.port(), "/api/settings/test/" + server, body);
    }
    std::string port(fake::FakeService& service) const { return std::to_string(service.port()); }

    fake::FakeMediaServer fake_{fake_options()};
    TempDir dir_;
    TestServer app_{AppContext{dir_.path() / "config.json", {}, {}}};
};

}  // namespace

TEST_F(ConnectionTests, AnswerConnectedForReachableServersWithTheRightKeys) {
    const std::string radarr = R"({"host": "127.0.0.1", "port": )" + port(fake_.radarr()) + R"(, "api_key": "fake-api-key"})";
    auto r = post("radarr", radarr);
    EXPECT_EQ(r.result_int(), 200);
    EXPECT_EQ(r.body(), R"({"connected":true})");

    r = post("sonarr", R"({"host": "127.0.0.1", "port": ")" + port(fake_.sonarr()) + R"(", "api_key": "fake-api-key"})");
    EXPECT_EQ(r.body(), R"({"connected":true})") << "a port given as a text of digits is taken";
    EXPECT_EQ(fake_.sonarr().requests().at(0).target, "/api/v3/system/status") << "no base_url: no path prefix";

    r = post("plex", R"({"host": "127.0.0.1", "port": )" + port(fake_.plex()) + R"(, "token": "fake-plex-token"})");
    EXPECT_EQ(r.body(), R"({"connected":true})");
    EXPECT_FALSE(std::filesystem::exists(dir_.path() / "config.json")) << "the tests neither read nor write settings";
}

TEST_F(ConnectionTests, RejectedOrUnreachableServersAnswerNotConnected) {
    auto r = post("radarr", R"({"host": "127.0.0.1", "port": )" + port(fake_.radarr()) + R"(, "api_key": "wrong"})");
    EXPECT_EQ(r.body(), R"({"connected":false,"error":"HTTP 401: "})");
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
    const std::pair<const char*, std::string> cases[] = {
        {"radarr", R"({"host": "127.0.0.1", "port": )" + p + "}"},
        {"radarr", R"({"host": "127.0.0.1", "port": "", "api_key": "fake-api-key"})"},
        {"radarr", R"({"host": "127.0.0.1", "port": "78x", "api_key": "fake-api-key"})"},
        {"sonarr", R"({"port": 8989, "api_key": "fake-api-key"})"},
        {"plex", R"({"host": "127.0.0.1", "port": )" + port(fake_.plex()) + "}"},
    };
    for (const auto& [server, body] : cases) {
        const auto r = post(server, body);
        EXPECT_EQ(r.result_int(), 422) << server << " " << body;
    }
    EXPECT_TRUE(fake_.radarr().requests().empty());
    EXPECT_TRUE(fake_.plex().requests().empty());
}

TEST_F(ConnectionTests, ABaseUrlThatRunsIntoThePortIsAnInternalError) {
    const auto r = post("radarr", R"({"host": "127.0.0.1", "port": 7878, "api_key": "k", "base_url": "radarr"})");
    EXPECT_EQ(r.result_int(), 500);
}
