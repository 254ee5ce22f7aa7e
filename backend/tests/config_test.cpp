#include "core/config.hpp"

#include "temp_dir.hpp"

#include <gtest/gtest.h>

#include <fstream>
#ifndef _WIN32
#include <sys/stat.h>
#endif

namespace fs = std::filesystem;
using namespace wayfold;

namespace {

constexpr std::string_view DEFAULTS_TEXT =
    "{\n"
    "  \"plex\": {\n"
    "    \"host\": \"\",\n"
    "    \"port\": 32400,\n"
    "    \"token\": \"\",\n"
    "    \"https\": false,\n"
    "    \"certificate_sha256\": \"\"\n"
    "  },\n"
    "  \"sonarr\": {\n"
    "    \"host\": \"\",\n"
    "    \"port\": 8989,\n"
    "    \"api_key\": \"\",\n"
    "    \"base_url\": \"\",\n"
    "    \"https\": false,\n"
    "    \"certificate_sha256\": \"\"\n"
    "  },\n"
    "  \"radarr\": {\n"
    "    \"host\": \"\",\n"
    "    \"port\": 7878,\n"
    "    \"api_key\": \"\",\n"
    "    \"base_url\": \"\",\n"
    "    \"https\": false,\n"
    "    \"certificate_sha256\": \"\"\n"
    "  },\n"
    "  \"storage\": {\n"
    "    \"movies_path\": \"\",\n"
    "    \"tv_path\": \"\",\n"
    "    \"preserve_structure\": true,\n"
    "    \"skip_existing\": true,\n"
    "    \"hide_watched_default\": true,\n"
    "    \"radarr_remote_prefix\": \"\",\n"
    "    \"radarr_local_prefix\": \"\",\n"
    "    \"sonarr_remote_prefix\": \"\",\n"
    "    \"sonarr_local_prefix\": \"\",\n"
    "    \"copy_subtitles\": false,\n"
    "    \"verify_copies\": false,\n"
    "    \"quality\": \"original\",\n"
    "    \"ffmpeg_path\": \"\",\n"
    "    \"convert_preset\": \"veryfast\",\n"
    "    \"software_encoder_only\": false,\n"
    "    \"audio_language\": \"\"\n"
    "  }\n"
    "}";

}  // namespace

TEST(Config, MissingFileGivesDefaultsAndCreatesNothing) {
    TempDir dir;
    const auto config = load_config(dir.path() / "config.json");
    EXPECT_EQ(config.plex.port, 32400);
    EXPECT_EQ(config.sonarr.port, 8989);
    EXPECT_EQ(config.radarr.port, 7878);
    EXPECT_TRUE(config.storage.preserve_structure && config.storage.skip_existing &&
                config.storage.hide_watched_default);
    EXPECT_EQ(config.radarr.api_key, "");
    EXPECT_FALSE(fs::exists(dir.path() / "config.json"));
}

TEST(Config, SavedFileHasTheExactFormatAndOwnerOnlyAccess) {
    TempDir dir;
    // The nested folder does not exist yet, so the save has to create it.
    const fs::path path = dir.path() / "nested" / "config.json";
    save_config(path, AppConfig{});
    EXPECT_EQ(read_file(path), DEFAULTS_TEXT);
#ifndef _WIN32  // Windows has no mode bits: the file gets an owner-only access list instead
    struct stat info {};
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
#endif
    EXPECT_EQ(std::distance(fs::directory_iterator(path.parent_path()), fs::directory_iterator()), 1)
        << "no temporary file may be left beside config.json";
}

TEST(Config, NonAsciiTextIsEscapedAndLoadsBack) {
    TempDir dir;
    const fs::path path = dir.path() / "config.json";
    AppConfig config;
    config.storage.movies_path = "/media/Fran\xc3\xa7ois/\xf0\x9f\x8e\xac";  // ç and a clapper board
    save_config(path, config);
    const std::string text = read_file(path);
    // The clapper board, U+1F3AC, does not fit one four-digit escape and becomes a surrogate pair:
    // less 0x10000 it is 0xF3AC, whose upper ten bits 0x3C give d83c and lower ten 0x3AC give
    // dfac.
    EXPECT_NE(text.find(R"("movies_path": "/media/Fran\u00e7ois/\ud83c\udfac")"), std::string::npos) << text;
    EXPECT_EQ(load_config(path).storage.movies_path, config.storage.movies_path);
}

TEST(Config, LoadIsLenientAndDropsUnknownMembers) {
    TempDir dir;
    const fs::path path = dir.path() / "config.json";
    // Each odd value still has one clear reading: "off" is false, the text "7879" is a port and
    // 8990.0 is a whole number.
    write_file(path, R"({"storage": {"movies_path": "/m", "skip_existing": "off", "extra": 1},
                         "radarr": {"port": "7879"}, "sonarr": {"port": 8990.0}, "other": {}})");
    const auto config = load_config(path);
    EXPECT_EQ(config.storage.movies_path, "/m");
    EXPECT_FALSE(config.storage.skip_existing);
    EXPECT_EQ(config.radarr.port, 7879);
    EXPECT_EQ(config.sonarr.port, 8990);
    EXPECT_EQ(config.plex.port, 32400);
    save_config(path, config);
    EXPECT_EQ(read_file(path).find("extra"), std::string::npos);
    EXPECT_EQ(read_file(path).find("other"), std::string::npos);
}

// A file written before the servers could be reached over HTTPS loads with plain HTTP, and one
// written since keeps its switch and trusted certificate.
TEST(Config, TheHttpsFieldsAreOffInAnEarlierFileAndKeptInALaterOne) {
    TempDir dir;
    const fs::path path = dir.path() / "config.json";
    write_file(path, R"({"plex": {"host": "plex.test", "port": 32400, "token": "t"},
                         "radarr": {"host": "nas.test", "port": 7878, "api_key": "k", "base_url": ""}})");
    AppConfig config = load_config(path);
    EXPECT_EQ(config.plex.host, "plex.test");
    EXPECT_FALSE(config.plex.https);
    EXPECT_FALSE(config.radarr.https);
    EXPECT_EQ(config.radarr.certificate_sha256, "");

    config.radarr.https = true;
    config.radarr.certificate_sha256 = std::string(64, 'a');
    save_config(path, config);
    const AppConfig again = load_config(path);
    EXPECT_TRUE(again.radarr.https);
    EXPECT_EQ(again.radarr.certificate_sha256, std::string(64, 'a'));
    EXPECT_FALSE(again.sonarr.https);
}

TEST(Config, BrokenFilesFailTheLoad) {
    TempDir dir;
    const fs::path path = dir.path() / "config.json";
    // In order: no JSON, a root that is no object, a port that is no number, null for a text, a
    // number for a section and a number for a text.
    for (std::string_view text :
         {"{not json", "[1, 2]", R"({"radarr": {"port": "abc"}})", R"({"radarr": {"host": null}})", R"({"plex": 5})",
          R"({"storage": {"tv_path": 12}})"}) {
        write_file(path, text);
        EXPECT_THROW(load_config(path), std::runtime_error) << text;
    }
}

TEST(Config, SecondSaveLeavesOnlyTheSecondRecord) {
    TempDir dir;
    const fs::path path = dir.path() / "config.json";
    AppConfig first;
    // The first file is the longer one, so a save that wrote over it without truncating would
    // leave its tail behind the second record.
    first.radarr.host = "a-much-longer-host-name.example";
    save_config(path, first);
    save_config(path, AppConfig{});
    EXPECT_EQ(read_file(path), DEFAULTS_TEXT);
}
