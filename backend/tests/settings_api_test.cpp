// GET and POST /api/settings over a real socket, against a config.json in a temporary folder.
#include "core/platform/paths.hpp"
#include "temp_dir.hpp"
#include "test_server.hpp"

#include <boost/json.hpp>
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;
namespace bj = boost::json;

namespace {

// One section's members posted alone, refused with 422 at `field` (msg holding `says`) leaving
// config.json as it was, or saved.
struct Posted {
    std::string section;
    bj::object members;
    std::string field;  // empty: accepted
    // Left empty, this matches whatever the message says, since searching for an empty text
    // succeeds at position 0.
    std::string says = {};
};

class SettingsApi : public ::testing::Test {
protected:
    // Each case starts from the same stored file, so a refusal can be checked by comparing bytes
    // with one snapshot. An ASSERT that fails here ends this helper but not the test that called
    // it.
    void expect_each(const std::vector<Posted>& cases) {
        ASSERT_EQ(http_post(server_.port(), "/api/settings", R"({"radarr": {"host": "nas"}})").result_int(), 200);
        const std::string before = read_file(config_);
        for (const Posted& c : cases) {
            const std::string body = bj::serialize(bj::object{{c.section, c.members}});
            SCOPED_TRACE(body);
            const auto r = http_post(server_.port(), "/api/settings", body);
            if (c.field.empty()) {
                EXPECT_EQ(r.result_int(), 200) << r.body();
                // An accepted case has just overwritten the file. Posting the first body again
                // brings back the bytes in `before`, because a POST replaces the whole settings
                // and does not merge; without it the next refusal would be compared with the wrong
                // content.
                ASSERT_EQ(http_post(server_.port(), "/api/settings", R"({"radarr": {"host": "nas"}})").result_int(),
                          200);
                continue;
            }
            ASSERT_EQ(r.result_int(), 422) << r.body();
            EXPECT_EQ(read_file(config_), before);
            const bj::value detail = bj::parse(r.body()).at("detail").at(0);
            EXPECT_EQ(detail.at("loc"), (bj::array{"body", bj::string(c.section), bj::string(c.field)}));
            EXPECT_NE(detail.at("msg").as_string().find(c.says), bj::string::npos) << detail.at("msg");
        }
    }

    // The order of these three members matters: `config_` is built from `dir_` and `server_` from
    // `config_`, and destruction runs the other way, so the server is gone before its folder is.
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
    EXPECT_FALSE(fs::exists(config_));

    // An absolute folder on either system: /mnt/drive/Movies, or C:\mnt\drive\Movies on Windows.
    const std::string movies =
        wayfold::platform::utf8_text(wayfold::platform::system_root() / "mnt" / "drive" / "Movies");
    // The port goes in as text and radarr's members in the order port, host; the checks below
    // expect a number and the order host, port.
    r = http_post(server_.port(), "/api/settings",
                  bj::serialize(bj::object{{"storage", {{"movies_path", movies}}},
                                           {"radarr", {{"port", "7879"}, {"host", "nas"}}}}));
    ASSERT_EQ(r.result_int(), 200);
    // Searched in the text, as comparing parsed objects ignores member order. Position 0 means
    // plex opens the answer although it was not posted.
    EXPECT_EQ(
        r.body().find(R"({"plex":{"host":"","port":32400,"token":"","https":false,"certificate_sha256":""},"sonarr":)"),
        0u)
        << r.body();
    EXPECT_NE(r.body().find(R"("radarr":{"host":"nas","port":7879,)"), std::string::npos);
    EXPECT_EQ(http_get(server_.port(), "/api/settings").body(), r.body());
    EXPECT_NE(read_file(config_).find("\"port\": 7879"), std::string::npos);

    // An empty object is a valid save: it returns the stored port 7879, the host and the movies
    // folder to their defaults.
    r = http_post(server_.port(), "/api/settings", "{}");
    EXPECT_EQ(r.body(), defaults.is_object() ? bj::serialize(defaults) : "");
}

TEST_F(SettingsApi, ARefusedBodyLeavesTheStoredFileByteForByte) {
    ASSERT_EQ(http_post(server_.port(), "/api/settings", R"({"radarr": {"host": "nas"}})").result_int(), 200);
    const std::string before = read_file(config_);
    // The refusals come from several depths: a member's value, a section that is no object, text
    // that is no JSON, and a body of zero bytes. `before` stays valid through the loop because
    // none of them may write.
    for (const char* body : {R"({"radarr": {"port": ""}})", R"({"radarr": {"port": "78x"}})", R"({"plex": "x"})",
                             R"({"storage": {"skip_existing": "perhaps"}})", "not json", ""}) {
        const auto r = http_post(server_.port(), "/api/settings", body);
        EXPECT_EQ(r.result_int(), 422) << body;
        EXPECT_EQ(read_file(config_), before) << body;
    }
}

// Hosts a name or an address, ports 1 to 65535, base paths that stay on the server, and no key or
// token that no request could carry (and none sent back).
TEST_F(SettingsApi, ServerValuesThatCannotWorkAreRefused) {
    // The length is passed along so that a NUL inside the value survives: nas followed by a NUL
    // goes out as four characters.
    const auto host = [](std::string value, std::string says = "") {
        return Posted{"radarr", {{"host", bj::string(value.data(), value.size())}}, "host", std::move(says)};
    };
    const auto port = [](bj::value value) { return Posted{"sonarr", {{"port", value}}, "port", "1 to 65535"}; };
    const auto base = [](std::string value) {
        return Posted{"radarr", {{"base_url", bj::string(value.data(), value.size())}}, "base_url"};
    };
    // Turns a refused case into an accepted one. A leftover `says` has no effect, as expect_each
    // moves on before reading it.
    const auto fine = [](Posted posted) {
        posted.field.clear();
        return posted;
    };
    // Several cases sit on either side of a limit: port 65535 passes and 65536 fails, a key of
    // 4096 characters passes and 4097 fails, and a fingerprint of 63 digits or of 64 times g is
    // not 64 hex digits. "nas:7879" is refused because the body sends no port, which leaves
    // radarr's default 7878 to disagree with the address. A host label of 64 characters is one
    // more than DNS allows. An underscore passes in a host, a leading hyphen does not.
    expect_each({
        fine(host("nas")),
        fine(host("nas-2.home.test")),
        fine(host("my_radarr")),
        fine(host("192.168.1.5")),
        fine(host("[fe80::1]")),
        fine(host("xn--caf-dma.test")),
        host(std::string("nas") + '\0', "control characters"),
        host("nas\r\nX: 1", "control characters"),
        host("nas\t"),
        host("a b", "spaces"),
        host("user@nas", "user information"),
        host("nas:7879", "port 7879 and the port field 7878"),
        host("nas:0", "from 1 to 65535"),
        host("nas:78x"),
        host("ftp://nas", "only an http or https address"),
        host("http://", "names no host"),
        host("nas/x?y=1", "query"),
        host("nas#top", "fragment"),
        host("[::1", "closing"),
        host("::1::2", "not an IPv6 address"),
        host("[fe80::1%25eth0]", "zone"),
        host("1.2.3.999", "not an IPv4 address"),
        host("nas..test", "not a host name"),
        host("-nas", "not a host name"),
        host("caf\u00e9.test", "xn--"),
        host(std::string(64, 'a') + ".test", "not a host name"),
        port(0),
        port(-1),
        port(65536),
        port(INT64_MAX),
        port("0"),
        fine(port(1)),
        fine(port("65535")),
        fine(base("")),
        fine(base("/")),
        fine(base("/radarr/")),
        fine(base("/caf%C3%A9")),
        base("radarr"),
        base("//evil.test"),
        base("/a\r\nX-Evil: 1"),
        base("/rad arr"),
        base("/radarr?x=1"),
        base("/radarr#x"),
        base("/caf\u00e9"),
        base("/100%"),
        Posted{"radarr", {{"api_key", std::string(4096, 'k')}}, ""},
        Posted{"radarr", {{"api_key", std::string(4097, 'k')}}, "api_key", "at most 4096"},
        Posted{"sonarr", {{"api_key", "key\n"}}, "api_key", "control characters"},
        Posted{"plex", {{"token", std::string("t") + '\x7f'}}, "token", "control characters"},
        Posted{"plex", {{"host", "nas\t"}}, "host"},
        Posted{"plex", {{"port", 70000}}, "port"},
        fine(Posted{"plex", {{"certificate_sha256", std::string(64, 'A')}}, ""}),
        fine(Posted{"radarr", {{"https", true}, {"certificate_sha256", ""}}, ""}),
        Posted{"sonarr", {{"certificate_sha256", std::string(63, 'a')}}, "certificate_sha256", "64 hex digits"},
        Posted{"radarr", {{"certificate_sha256", std::string(64, 'g')}}, "certificate_sha256", "64 hex digits"},
    });
}

// The scheme of a pasted address sets the server's https switch; a fingerprint pasted as a
// browser shows it is kept in one form.
TEST_F(SettingsApi, APastedHttpsAddressSetsTheSwitch) {
    std::string colons;
    // Gives 32 pairs with a colon between them, 95 characters in all. The first pair gets no
    // colon, and the std::string lets + join text, which two plain literals could not do.
    for (int i = 0; i < 32; ++i) colons += (i ? ":" : "") + std::string("AB");
    // radarr's address and port field agree on 7879, so the pair is accepted. sonarr sends a
    // scheme and a switch that contradict each other, and plex a scheme in capitals.
    const auto r = http_post(server_.port(), "/api/settings",
                             R"({
        "radarr": {"host": "https://nas.test:7879/radarr", "port": 7879},
        "sonarr": {"host": "http://nas.test", "https": true},
        "plex": {"host": "HTTPS://plex.test", "certificate_sha256": ")" +
                                 colons + R"("}})");
    ASSERT_EQ(r.result_int(), 200) << r.body();
    const bj::value answer = bj::parse(r.body());
    // One pasted text fills three members: the bare host, the path as base_url, and https from the
    // scheme. Neither of the last two was sent for radarr.
    EXPECT_EQ(answer.at("radarr").at("host"), "nas.test");
    EXPECT_EQ(answer.at("radarr").at("base_url"), "/radarr");
    EXPECT_EQ(answer.at("radarr").at("https"), true);
    EXPECT_EQ(answer.at("sonarr").at("https"), false) << "the scheme pasted wins over the switch sent with it";
    EXPECT_EQ(answer.at("plex").at("https"), true);
    std::string hex;
    for (int i = 0; i < 32; ++i) hex += "ab";
    EXPECT_EQ(answer.at("plex").at("certificate_sha256"), bj::string(hex));
    EXPECT_EQ(http_get(server_.port(), "/api/settings").body(), r.body());
}

// What an issue sends back: never a key, nor a host that may hold a password or a key.
TEST_F(SettingsApi, RefusalsSendNoSecretBack) {
    for (const bj::object& radarr :
         {bj::object{{"api_key", std::string(4097, 'k')}}, bj::object{{"api_key", "kkkk\n"}},
          bj::object{{"host", "user:kkkk@nas"}}, bj::object{{"host", "http://nas/api?apikey=kkkk"}}}) {
        const auto r = http_post(server_.port(), "/api/settings", bj::serialize(bj::object{{"radarr", radarr}}));
        EXPECT_EQ(r.result_int(), 422);
        // Searches the whole answer, so neither the message nor another member may quote the
        // value.
        EXPECT_EQ(r.body().find("kkkk"), std::string::npos) << r.body();
        EXPECT_TRUE(bj::parse(r.body()).at("detail").at(0).at("input").is_null()) << r.body();
    }
}

// A whole address pasted into the host is answered and stored as its parts, where they agree with
// the other fields.
TEST_F(SettingsApi, APastedAddressIsSavedAsItsParts) {
    // radarr's ports agree although one is part of an address and the other is text, and its path
    // loses the closing slash on the way into base_url. sonarr's "/sonarr" counts as equal to the
    // "/sonarr/" sent beside it.
    const auto r = http_post(server_.port(), "/api/settings", R"({
        "radarr": {"host": "http://nas.test:7879/radarr/", "port": "7879", "api_key": "k"},
        "sonarr": {"host": "HTTP://192.168.1.5/sonarr", "base_url": "/sonarr/"},
        "plex": {"host": "::1", "port": 32400}})");
    ASSERT_EQ(r.result_int(), 200) << r.body();
    const bj::value answer = bj::parse(r.body());
    EXPECT_EQ(answer.at("radarr"), (bj::object{{"host", "nas.test"},
                                               {"port", 7879},
                                               {"api_key", "k"},
                                               {"base_url", "/radarr"},
                                               {"https", false},
                                               {"certificate_sha256", ""}}));
    // No port in the address: the port field stands. A base_url that agrees is kept as written.
    EXPECT_EQ(answer.at("sonarr"), (bj::object{{"host", "192.168.1.5"},
                                               {"port", 8989},
                                               {"api_key", ""},
                                               {"base_url", "/sonarr/"},
                                               {"https", false},
                                               {"certificate_sha256", ""}}));
    EXPECT_EQ(answer.at("plex").at("host"), "[::1]") << "an IPv6 address is kept in brackets";
    EXPECT_EQ(http_get(server_.port(), "/api/settings").body(), r.body());
    EXPECT_NE(read_file(config_).find(R"("host": "nas.test")"), std::string::npos);

    // Parts that disagree are refused, naming both.
    expect_each({
        {"radarr", {{"host", "http://nas.test:7879"}, {"port", 7878}}, "host", "port 7879 and the port field 7878"},
        {"radarr", {{"host", "nas.test/radarr"}, {"base_url", "/movies"}}, "host", "\"/radarr\" and the base_url"},
        {"plex", {{"host", "http://nas.test:32400/web/index.html"}}, "host", "no base path"},
    });
}

// A storage folder is where copies are written and episodes deleted: only an absolute folder that
// is not the system disk's root nor in the system's own folders, as written or as resolved, and no
// file.
TEST_F(SettingsApi, FoldersThatCannotWorkAreRefused) {
    // Ends in a separator, which is why the cases append to it directly: on POSIX "/" and
    // "media/usb/TV" give /media/usb/TV.
    const std::string root = wayfold::platform::utf8_text(wayfold::platform::system_root());
    write_file(dir_.path() / "file.mkv");
    const auto tv = [](std::string value, std::string says = "") {
        return Posted{"storage", {{"tv_path", bj::string(value.data(), value.size())}}, "tv_path", std::move(says)};
    };
    const auto fine = [](Posted posted) {
        posted.field.clear();
        return posted;
    };
    // A list that can grow, because each system adds its own folders below. Accepted folders need
    // not exist. Dot segments are refused even where, as in mnt/./tv, they lead to a folder that
    // would pass without them.
    std::vector<Posted> cases{
        fine(tv("")),
        fine(tv(root + "media/usb/TV")),
        fine(tv(root + "media/usb/TV/")),
        fine(tv(wayfold::platform::utf8_text(dir_.path()))),
        fine(Posted{"storage", {{"movies_path", root + "mnt/Movies"}}, ""}),
        tv(root, "root of the system disk"),
        Posted{"storage", {{"movies_path", root}}, "movies_path"},
        tv(root + "/"),
        tv("."),
        tv("TV", "not an absolute path"),
        tv(root + "mnt/../etc"),
        tv(root + "mnt/./tv"),
        tv(root + "mnt/tv" + std::string(1, '\0') + "x", "NUL"),
        tv(root + "mnt/TV\n", "control character"),
        tv(root + "mnt/T\tV", "control character"),
        tv(wayfold::platform::utf8_text(dir_.path() / "file.mkv"), "names a file"),
        tv(wayfold::platform::utf8_text(dir_.path() / "file.mkv" / "TV"), "which is not a folder"),
    };
#ifdef _WIN32
    for (const char* system :
         {"Windows", "windows\\System32", "WINDOWS/Temp", "Program Files", "Program Files\\TV", "program files (x86)"})
        cases.push_back(tv(root + system, "system's own folder"));
    // Programs begins like Program Files but is another folder, so whole names have to be
    // compared.
    cases.push_back(fine(tv(root + "Programs\\TV")));
#else
    // "/etc/" tries the closing slash and "/usr/local/TV" a folder further down. /proc/self/cwd is
    // a link to the process's working folder, so it is the path as written, not where it leads,
    // that gets it refused.
    for (const char* system : {"/proc", "/sys", "/dev", "/dev/shm/TV", "/etc", "/etc/", "/usr", "/usr/local/TV",
                               "/boot", "/bin", "/sbin", "/lib", "/proc/self/cwd"})
        cases.push_back(tv(system, "system's own folder"));
    // The opposite case: the path as written lies in the temporary folder, and resolving the link
    // is what shows it to be in /etc. The link must exist before expect_each posts.
    fs::create_directory_symlink("/etc", dir_.path() / "etc-link");
    cases.push_back(tv(wayfold::platform::utf8_text(dir_.path() / "etc-link" / "TV"), "system's own folder /etc"));
    // Shares its first four characters with /usr, so a plain prefix comparison would refuse it
    // wrongly.
    cases.push_back(fine(tv("/usrx/TV")));
#endif
    expect_each(cases);
}

// A file written by hand or by an earlier version still loads, values the save would refuse and
// all: the places that use them refuse them.
TEST_F(SettingsApi, AFileOfValuesASaveWouldRefuseStillLoads) {
    // In a raw string \n stays two characters, which JSON then reads as a line feed; the check on
    // movies_path below expects the real line feed.
    const std::string text = R"({"radarr": {"host": "http://nas.test:7879/radarr", "port": 0, "base_url": "//x"},)"
                             R"( "plex": {"host": "a b", "port": 65536},)"
                             R"( "storage": {"tv_path": "/", "movies_path": "/etc\n"}})";
    // The temporary stream closes at the end of this statement, so the text is written out before
    // the GET. The server is already running, so it has to read the file when asked.
    std::ofstream(config_) << text;
    const auto r = http_get(server_.port(), "/api/settings");
    ASSERT_EQ(r.result_int(), 200);
    const bj::value loaded = bj::parse(r.body());
    // Splitting an address into its parts belongs to saving; loading hands it back whole.
    EXPECT_EQ(loaded.at("radarr").at("host"), "http://nas.test:7879/radarr");
    EXPECT_EQ(loaded.at("radarr").at("port"), 0);
    EXPECT_EQ(loaded.at("radarr").at("base_url"), "//x");
    EXPECT_EQ(loaded.at("plex").at("port"), 65536);
    EXPECT_EQ(loaded.at("storage").at("tv_path"), "/");
    EXPECT_EQ(loaded.at("storage").at("movies_path"), "/etc\n");
    EXPECT_EQ(read_file(config_), text) << "a read writes nothing";
}

TEST_F(SettingsApi, ABrokenFileAnswers500UntilAPostRepairsIt) {
    std::ofstream(config_) << "{broken";
    EXPECT_EQ(http_get(server_.port(), "/api/settings").result_int(), 500);
    EXPECT_EQ(http_get(server_.port(), "/api/health").body(), R"({"status":"ok"})");
    // A save must work without the old content, since that cannot be parsed. The GET after it
    // shows that the file can be read again.
    EXPECT_EQ(http_post(server_.port(), "/api/settings", R"({"plex": {"token": "t"}})").result_int(), 200);
    EXPECT_EQ(http_get(server_.port(), "/api/settings").result_int(), 200);
}

TEST_F(SettingsApi, UnknownApiPathsAnswer404WithoutAFrontend) {
    EXPECT_EQ(http_get(server_.port(), "/api/nonexistent").result_int(), 404);
    EXPECT_EQ(http_get(server_.port(), "/").result_int(), 404);
    EXPECT_EQ(http_get(server_.port(), "/api/settings/").result_int(), 404);
}
