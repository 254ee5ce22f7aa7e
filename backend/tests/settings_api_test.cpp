// GET and POST /api/settings over a real socket, against a config.json in a temporary folder.
#include "test_server.hpp"
#include "temp_dir.hpp"

#include <boost/json.hpp>
#include <gtest/gtest.h>

#include <fstream>

namespace fs = std::filesystem;
namespace bj = boost::json;

namespace {

class SettingsApi : public ::testing::Test {
protected:
    TempDir dir_;
    fs::path config_ = dir_.path() / "config.json";
    TestServer server_{wayfold::AppContext{config_, {}, {}}};
};

}  // namespace

TEST_F(SettingsApi, ReadsDefaultsWithoutAFileAndWritesWhatItAnswers) {
    auto r = http_get(server_.port(), "/api/settings");
    ASSERT_EQ(r.result_int(), 200);
    const bj::value defaults = bj::parse(r.body());
    EXPECT_EQ(defaults.at("plex").at("port"), 32400);
    EXPECT_EQ(defaults.at("radarr").at("port"), 7878);
    EXPECT_FALSE(fs::exists(config_));

    r = http_post(server_.port(), "/api/settings", R"({"storage": {"movies_path": "/mnt/drive/Movies"}, "radarr": {"port": "7879", "host": "nas"}})");
    ASSERT_EQ(r.result_int(), 200);
    EXPECT_EQ(r.body().find(R"({"plex":{"host":"","port":32400,"token":""},"sonarr":)"), 0u) << r.body();
    EXPECT_NE(r.body().find(R"("radarr":{"host":"nas","port":7879,)"), std::string::npos);
    EXPECT_EQ(http_get(server_.port(), "/api/settings").body(), r.body());
    EXPECT_NE(read_file(config_).find("\"port\": 7879"), std::string::npos);

    r = http_post(server_.port(), "/api/settings", "{}");
    EXPECT_EQ(r.body(), defaults.is_object() ? bj::serialize(defaults) : "");
}

TEST_F(SettingsApi, ARefusedBodyLeavesTheStoredFileByteForByte) {
    ASSERT_EQ(http_post(server_.port(), "/api/settings", R"({"radarr": {"host": "nas"}})").result_int(), 200);
    const std::string before = read_file(config_);
    for (const char* body : {R"({"radarr": {"port": ""}})", R"({"radarr": {"port": "78x"}})", R"({"plex": "x"})",
                             R"({"storage": {"skip_existing": "perhaps"}})", "not json", ""}) {
        const auto r = http_post(server_.port(), "/api/settings", body);
        EXPECT_EQ(r.result_int(), 422) << body;
        EXPECT_EQ(read_file(config_), before) << body;
    }
}

TEST_F(SettingsApi, ABrokenFileAnswers500UntilAPostRepairsIt) {
    std::ofstream(config_) << "{broken";
    EXPECT_EQ(http_get(server_.port(), "/api/settings").result_int(), 500);
    EXPECT_EQ(http_get(server_.port(), "/api/health").body(), R"({"status":"ok"})");
    EXPECT_EQ(http_post(server_.port(), "/api/settings", R"({"plex": {"token": "t"}})").result_int(), 200);
    EXPECT_EQ(http_get(server_.port(), "/api/settings").result_int(), 200);
}

TEST_F(SettingsApi, UnknownApiPathsAnswer404WithoutAFrontend) {
    EXPECT_EQ(http_get(server_.port(), "/api/nonexistent").result_int(), 404);
    EXPECT_EQ(http_get(server_.port(), "/").result_int(), 404);
    EXPECT_EQ(http_get(server_.port(), "/api/settings/").result_int(), 404);
}
