// GET and POST /api/settings over a real socket, against a config.json in a temporary folder.
#include "core/platform/paths.hpp"
#include "temp_dir.hpp"
#include "test_server.hpp"

#include <boost/json.hpp>
#include <gtest/gtest.h>

#include <fstream>

namespace fs = std::filesystem;
namespace bj = boost::json;

namespace {

// The members are built in declaration order and destroyed in reverse, so the folder exists before
// the server is given a path inside it, and the server object goes before the folder does. Google
// Test makes a new fixture for each test, so every test starts with no config.json.
class SettingsApi : public ::testing::Test {
protected:
    TempDir dir_;
    fs::path config_ = dir_.path() / "config.json";
    TestServer server_{context_for(config_)};
};

}  // namespace

TEST_F(SettingsApi, ReadsDefaultsWithoutAFileAndWritesWhatItAnswers) {
    auto r = http_get(server_.port(), "/api/settings");
    ASSERT_EQ(r.result_int(), 200);
    const bj::value defaults = bj::parse(r.body());
    EXPECT_EQ(defaults.at("plex").at("port"), 32400);
    EXPECT_EQ(defaults.at("radarr").at("port"), 7878);
    // Answering with defaults must not create the file as a side effect of the read.
    EXPECT_FALSE(fs::exists(config_));

    // An absolute folder on either system: /mnt/drive/Movies, or C:\mnt\drive\Movies on Windows.
    const std::string movies =
        wayfold::platform::utf8_text(wayfold::platform::system_root() / "mnt" / "drive" / "Movies");
    // The port goes in as the string "7879" and comes back as the number 7879, so digits in a
    // string are accepted for a numeric field. Fields left out of the body, such as the whole plex
    // section, take their defaults.
    r = http_post(server_.port(), "/api/settings",
                  bj::serialize(bj::object{{"storage", {{"movies_path", movies}}},
                                           {"radarr", {{"port", "7879"}, {"host", "nas"}}}}));
    ASSERT_EQ(r.result_int(), 200);
    // A match at offset 0 fixes the order of the keys as well as their values: plex is first and
    // sonarr follows it.
    EXPECT_EQ(r.body().find(R"({"plex":{"host":"","port":32400,"token":""},"sonarr":)"), 0u) << r.body();
    EXPECT_NE(r.body().find(R"("radarr":{"host":"nas","port":7879,)"), std::string::npos);
    EXPECT_EQ(http_get(server_.port(), "/api/settings").body(), r.body());
    // The stored text has a space after the colon while the answer has none, so the file is
    // checked by its own spelling.
    EXPECT_NE(read_file(config_).find("\"port\": 7879"), std::string::npos);

    // A post replaces the whole record and does not merge into it: after "{}" the radarr port is
    // 7878 again, not the 7879 saved above.
    r = http_post(server_.port(), "/api/settings", "{}");
    EXPECT_EQ(r.body(), defaults.is_object() ? bj::serialize(defaults) : "");
}

TEST_F(SettingsApi, ARefusedBodyLeavesTheStoredFileByteForByte) {
    // A good save comes first, so that the refusals below have stored text they could damage.
    ASSERT_EQ(http_post(server_.port(), "/api/settings", R"({"radarr": {"host": "nas"}})").result_int(), 200);
    const std::string before = read_file(config_);
    // An empty port is refused and does not fall back to the default. The other bodies have
    // trailing letters after digits, a section that is not an object, a word that is no boolean,
    // text that is not JSON, and nothing at all.
    for (const char* body : {R"({"radarr": {"port": ""}})", R"({"radarr": {"port": "78x"}})", R"({"plex": "x"})",
                             R"({"storage": {"skip_existing": "perhaps"}})", "not json", ""}) {
        const auto r = http_post(server_.port(), "/api/settings", body);
        EXPECT_EQ(r.result_int(), 422) << body;
        EXPECT_EQ(read_file(config_), before) << body;
    }
}

// A storage folder is where copies are written and episodes deleted: only an absolute folder that
// is not the system disk's root, and no host or key that no request could carry.
TEST_F(SettingsApi, FoldersHostsAndKeysAreCheckedWhenSaved) {
    const std::string root = wayfold::platform::utf8_text(wayfold::platform::system_root());
    struct Case {
        std::string section, field, value;
        bool accepted;
    };
    // On a POSIX system root is "/", so root + "/" is "//", which is still the root and refused.
    // Dot segments are refused even where the path would resolve to an ordinary folder, as in
    // /mnt/./tv. A key of 4096 characters is the longest accepted here, and 4097 is refused.
    for (const Case& c : std::vector<Case>{
             {"storage", "tv_path", "", true},
             {"storage", "tv_path", root + "media/usb/TV", true},
             {"storage", "tv_path", root + "media/usb/TV/", true},
             {"storage", "movies_path", root + "mnt/Movies", true},
             {"storage", "tv_path", root, false},
             {"storage", "movies_path", root, false},
             {"storage", "tv_path", root + "/", false},
             {"storage", "tv_path", ".", false},
             {"storage", "tv_path", "TV", false},
             {"storage", "tv_path", root + "mnt/../etc", false},
             {"storage", "tv_path", root + "mnt/./tv", false},
             {"storage", "movies_path", root + "mnt/..", false},
             {"storage", "tv_path", root + "mnt/tv" + std::string(1, '\0') + "x", false},
             {"radarr", "host", "nas", true},
             {"radarr", "host", std::string("nas") + '\0', false},
             {"sonarr", "host", "nas\r\nX: 1", false},
             {"plex", "host", "nas\t", false},
             {"radarr", "api_key", std::string(4096, 'k'), true},
             {"radarr", "api_key", std::string(4097, 'k'), false},
             {"sonarr", "api_key", "key\n", false},
             {"plex", "token", std::string("t") + '\x7f', false},
         }) {
        // Without this, a file saved by an earlier accepted case would make the existence check
        // below fail for a refused one.
        std::filesystem::remove(config_);
        // The explicit length keeps an embedded zero byte in the value; a string built from the
        // bare pointer would end there, and "nas" plus a zero would be sent as the valid host
        // "nas".
        const std::string body =
            bj::serialize(bj::object{{c.section, bj::object{{c.field, bj::string(c.value.data(), c.value.size())}}}});
        const auto r = http_post(server_.port(), "/api/settings", body);
        EXPECT_EQ(r.result_int(), c.accepted ? 200 : 422) << c.field << " = " << c.value;
        EXPECT_EQ(fs::exists(config_), c.accepted) << c.field << " = " << c.value;
        if (c.accepted) continue;
        const bj::value detail = bj::parse(r.body()).at("detail").at(0);
        // The location leads from the body through the section to the field, so a caller can tell
        // which input was refused.
        EXPECT_EQ(detail.at("loc"), (bj::array{"body", bj::string(c.section), bj::string(c.field)})) << c.value;
        if (c.field == "api_key") {
            EXPECT_EQ(r.body().find("kkkk"), std::string::npos) << "a key is not sent back";
        }
    }
}

// A folder written into config.json by hand still loads: the places that use it refuse it.
TEST_F(SettingsApi, AHandWrittenRootFolderStillLoads) {
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before the request reads it.
    std::ofstream(config_) << R"({"storage": {"tv_path": "/", "movies_path": "."}})";
    const auto r = http_get(server_.port(), "/api/settings");
    ASSERT_EQ(r.result_int(), 200);
    EXPECT_EQ(bj::parse(r.body()).at("storage").at("tv_path"), "/");
}

TEST_F(SettingsApi, ABrokenFileAnswers500UntilAPostRepairsIt) {
    std::ofstream(config_) << "{broken";
    EXPECT_EQ(http_get(server_.port(), "/api/settings").result_int(), 500);
    // The health answer does not depend on the settings being readable.
    EXPECT_EQ(http_get(server_.port(), "/api/health").body(), R"({"status":"ok"})");
    // The save succeeds although the old text cannot be parsed, so a post must not need to read
    // the earlier settings first.
    EXPECT_EQ(http_post(server_.port(), "/api/settings", R"({"plex": {"token": "t"}})").result_int(), 200);
    EXPECT_EQ(http_get(server_.port(), "/api/settings").result_int(), 200);
}

TEST_F(SettingsApi, UnknownApiPathsAnswer404WithoutAFrontend) {
    EXPECT_EQ(http_get(server_.port(), "/api/nonexistent").result_int(), 404);
    EXPECT_EQ(http_get(server_.port(), "/").result_int(), 404);
    // A trailing slash makes a different path, and it is not matched to the settings route.
    EXPECT_EQ(http_get(server_.port(), "/api/settings/").result_int(), 404);
}
