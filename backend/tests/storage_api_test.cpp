// The storage endpoints over a loopback socket, against real folder trees.
#include "core/platform/paths.hpp"
#include "log_capture.hpp"
#include "posix_only.hpp"
#include "temp_dir.hpp"
#include "test_server.hpp"

#include <boost/json.hpp>
#include <boost/url/encode.hpp>
#include <boost/url/rfc/unreserved_chars.hpp>
#include <gtest/gtest.h>

#include <fstream>
#include <set>
#ifndef _WIN32
#include <dirent.h>
#include <sys/stat.h>
#endif

namespace fs = std::filesystem;
namespace bj = boost::json;

namespace {

class StorageApi : public ::testing::Test {
protected:
    // Everything but unreserved characters is percent-encoded, so slashes, spaces, NUL and
    // accented bytes reach the server intact: "/a b" goes out as %2Fa%20b.
    TestResponse get(const std::string& endpoint, const std::string& path) {
        return http_get(server_.port(), "/api/storage/" + endpoint +
                                            "?path=" + boost::urls::encode(path, boost::urls::unreserved_chars));
    }
    bj::value get_json(const std::string& endpoint, const std::string& path) {
        const auto response = get(endpoint, path);
        // EXPECT and not ASSERT, because a failed ASSERT returns without a value and this method
        // has to return one.
        EXPECT_EQ(response.result_int(), 200u) << response.body();
        return bj::parse(response.body());
    }
    void tree(std::initializer_list<std::pair<const char*, std::size_t>> files) {
        for (const auto& [relative, size] : files) write_file(root() / wayfold::platform::utf8_path(relative), size);
    }
    const fs::path& root() const { return dir_.path(); }

    TempDir dir_;
    TestServer server_{context_for(dir_.path() / "config.json")};
};

std::string text(const bj::value& value) { return std::string(value.as_string()); }

// A set, because the order of files within a folder is not promised. A name listed twice would go
// unseen here.
std::set<std::string> names_of(const bj::value& scan) {
    std::set<std::string> names;
    for (const auto& file : scan.at("files").as_array()) names.insert(std::string(file.at("name").as_string()));
    return names;
}

TEST_F(StorageApi, ScanListsVideoFilesOfEveryDepth) {
    SKIP_ON_WINDOWS("relative paths with \"/\"; WindowsFiles.NonAsciiNamesAreCopiedAndListedIntact");
    // The sizes differ, so the total tells which files were counted: 3 + 5 + 19 + 23 = 50. The
    // extension counts without regard to case, ".mkv" is a name without an extension, and
    // "c.mkv.part" goes by its last one.
    tree({{"A.MKV", 3},
          {"b.Ts", 5},
          {"notes.txt", 7},
          {"poster.jpg", 11},
          {".mkv", 13},
          {"c.mkv.part", 17},
          {"Movie (2001)/movie.Mp4", 19},
          {"Movie (2001)/extras/deep/trailer.mov", 23}});
    const std::string path = root().string();
    const auto response = get("scan", path);
    ASSERT_EQ(response.result_int(), 200u);
    EXPECT_TRUE(response.body().starts_with("{\"fileCount\":4,\"totalBytes\":50,\"files\":[{\"name\":"))
        << response.body();
    const bj::value scan = bj::parse(response.body());
    EXPECT_EQ(text(scan.at("path")), path);
    EXPECT_EQ(names_of(scan), (std::set<std::string>{"A.MKV", "b.Ts", "movie.Mp4", "trailer.mov"}));

    const auto& files = scan.at("files").as_array();
    std::vector<std::string> relatives;
    for (const auto& file : files) {
        const std::string relative(file.at("relativePath").as_string());
        relatives.push_back(relative);
        EXPECT_EQ(text(file.at("path")), (root() / relative).string());
        EXPECT_EQ(file.at("sizeBytes").as_int64(), static_cast<std::int64_t>(fs::file_size(root() / relative)));
        EXPECT_EQ(file.as_object().begin()->key(), "name");
    }
    // Top down: a folder's files come before those of its subfolders.
    ASSERT_EQ(relatives.size(), 4u);
    // These two share a folder and may come in either order, while the next two each stand alone
    // in theirs, so their places are fixed.
    EXPECT_EQ((std::set<std::string>{relatives[0], relatives[1]}), (std::set<std::string>{"A.MKV", "b.Ts"}));
    EXPECT_EQ(relatives[2], "Movie (2001)/movie.Mp4");
    EXPECT_EQ(relatives[3], "Movie (2001)/extras/deep/trailer.mov");
}

TEST_F(StorageApi, ScanJoinsThePathAsGiven) {
    SKIP_ON_WINDOWS("\"/\" as the separator");
    tree({{"Filmé/Amélie.mkv", 4}});
    // With the closing slash the joined path must be the given text plus the name, without a
    // second slash, and the answer's own path must keep the slash.
    const std::string given = (root() / "Filmé").string() + "/";
    const bj::value scan = get_json("scan", given);
    ASSERT_EQ(scan.at("fileCount").as_int64(), 1);
    const auto& file = scan.at("files").at(0);
    EXPECT_EQ(text(file.at("name")), "Amélie.mkv");
    EXPECT_EQ(text(file.at("path")), given + "Amélie.mkv");
    EXPECT_EQ(text(file.at("relativePath")), "Amélie.mkv");
    EXPECT_EQ(text(scan.at("path")), given);
}

TEST_F(StorageApi, MissingPathOrFileGivesEmptyListings) {
    write_file(root() / "film.mkv", 10);
    // A path cut at its NUL would be the temporary folder, which holds film.mkv. An empty listing
    // therefore shows that the whole text was used.
    const std::string cut_short = root().string() + std::string(1, '\0') + "/elsewhere";
    for (const std::string& path :
         {(root() / "absent").string(), (root() / "film.mkv").string(), std::string(), cut_short}) {
        EXPECT_EQ(get("scan", path).body(),
                  "{\"fileCount\":0,\"totalBytes\":0,\"files\":[],\"path\":" + bj::serialize(bj::string(path)) + "}");
        EXPECT_EQ(get("library", path).body(),
                  "{\"shows\":[],\"totalBytes\":0,\"path\":" + bj::serialize(bj::string(path)) + "}");
    }
}

TEST_F(StorageApi, EveryEndpointRequiresPath) {
    // Sends no query at all, which differs from an empty path: that gives an empty listing or,
    // from disk, 404.
    for (const char* endpoint : {"disk", "library", "scan", "folder"}) {
        const auto response = http_get(server_.port(), std::string("/api/storage/") + endpoint);
        ASSERT_EQ(response.result_int(), 422u) << endpoint;
        const bj::value detail = bj::parse(response.body()).at("detail").at(0);
        EXPECT_EQ(detail.at("type"), "missing");
        EXPECT_EQ(detail.at("loc"), (bj::array{"query", "path"}));
    }
}

// The settings ask of a typed folder before they measure or walk it: the rules' refusal as
// POST /api/settings words it, or whether the folder is there.
TEST_F(StorageApi, FolderSaysWhatTheRulesSayAndWhetherItIsThere) {
    fs::create_directories(root() / "drive" / "Movies");
    write_file(root() / "file.mkv", 1);
    struct Case {
        std::string path;
        bj::value problem;  // null, or the start of the refusal
        bool exists;
    };
    // An absent folder such as Unplugged is no problem, just not there. The system root does
    // exist, yet `exists` is false: a path the rules refuse is not reported as there. The start of
    // a refusal is enough to compare, since what follows "lies below" can depend on the temporary
    // folder.
    const Case cases[] = {
        {(root() / "drive" / "Movies").string(), nullptr, true},
        {(root() / "drive" / "Unplugged").string(), nullptr, false},
        {fs::path(root().root_path()).string(), "the folder is the root of the system disk", false},
        {"relative/Movies", "the folder is not an absolute path", false},
        {(root() / "file.mkv" / "Movies").string(), "the folder lies below ", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        const auto answer = get_json("folder", c.path);
        EXPECT_EQ(answer.at("path").as_string(), c.path);
        EXPECT_EQ(answer.at("exists"), c.exists);
        if (c.problem.is_null()) {
            EXPECT_TRUE(answer.at("problem").is_null()) << answer;
        } else {
            EXPECT_TRUE(answer.at("problem").as_string().starts_with(c.problem.as_string())) << answer;
        }
    }
}

TEST_F(StorageApi, LibraryGroupsByShowAndSeason) {
    // Sizes are powers of two, so a sum shows which files are in it. 27 is 1 + 2 + 8 + 16: c.mkv
    // (4) lies outside a show's folder and the .nfo (32) is no video. Season 1 is 16 + 1 + 8 = 25,
    // with the file from Extras listed among the season's own, and b.mkv, which has no season
    // folder, goes under Episodes.
    tree({{"Show A/Season 1/a.mkv", 1},
          {"Show A/b.mkv", 2},
          {"c.mkv", 4},
          {"Show A/Season 1/Extras/x.mkv", 8},
          {"Show A/Season 1/B.mkv", 16},
          {"Show A/Season 1/notes.nfo", 32}});
    const auto response = get("library", root().string());
    ASSERT_EQ(response.result_int(), 200u);
    // Files are ordered with regard to case, B.mkv before a.mkv, unlike shows.
    EXPECT_EQ(response.body(),
              "{\"shows\":[{\"name\":\"Show A\",\"sizeBytes\":27,\"seasons\":["
              "{\"name\":\"Episodes\",\"sizeBytes\":2,\"files\":[{\"name\":\"b.mkv\","
              "\"sizeBytes\":2}]},"
              "{\"name\":\"Season "
              "1\",\"sizeBytes\":25,\"files\":[{\"name\":\"B.mkv\",\"sizeBytes\":16},"
              "{\"name\":\"a.mkv\",\"sizeBytes\":1},{\"name\":\"x.mkv\",\"sizeBytes\":"
              "8}]}]}],"
              "\"totalBytes\":27,\"path\":" +
                  bj::serialize(bj::string(root().string())) + "}");
}

TEST_F(StorageApi, LibrarySortsShowsAndSeasonsWithoutRegardToCase) {
    tree({{"beta/Season 2/e.mkv", 1},
          {"Alpha/season 10/e.mkv", 1},
          {"Alpha/Season 1/e.mkv", 1},
          {"Élan/e.mkv", 1},
          {"zulu/e.mkv", 1},
          {"éclair/e.mkv", 1},
          {"Zebra/e.mkv", 1}});
    const bj::value library = get_json("library", root().string());
    std::vector<std::string> shows;
    for (const auto& show : library.at("shows").as_array()) shows.emplace_back(show.at("name").as_string());
    // Case is folded for accented letters too: with both read as é, éclair precedes Élan because c
    // comes before l, while an unfolded É would come first. Accented names follow z, as their
    // character codes do, and not a language's alphabet.
    EXPECT_EQ(shows, (std::vector<std::string>{"Alpha", "beta", "Zebra", "zulu", "éclair", "Élan"}));
    const auto& alpha = library.at("shows").at(0).at("seasons").as_array();
    ASSERT_EQ(alpha.size(), 2u);
    EXPECT_EQ(text(alpha[0].at("name")), "Season 1");
    EXPECT_EQ(text(alpha[1].at("name")), "season 10");
    EXPECT_EQ(library.at("totalBytes").as_int64(), 7);
}

TEST_F(StorageApi, LinksAreFollowedToFilesButNeverIntoFolders) {
    SKIP_ON_WINDOWS("symbolic links, which mingw's library does not make");
    tree({{"Show/Season 1/a.mkv", 5}, {"elsewhere/b.mkv", 7}});
    // Leads back to Show, the folder above Season 1, so following it would walk in circles.
    fs::create_directory_symlink("..", root() / "Show" / "Season 1" / "loop");
    // A folder link with a video's name: neither walked nor listed as a file.
    fs::create_directory_symlink(root() / "elsewhere", root() / "Show" / "linked.mkv");
    fs::create_symlink(root() / "elsewhere" / "b.mkv", root() / "Show" / "c.mkv");
    const bj::value scan = get_json("scan", (root() / "Show").string());
    EXPECT_EQ(names_of(scan), (std::set<std::string>{"a.mkv", "c.mkv"}));
    // The 5 bytes of a.mkv plus the 7 of the file c.mkv leads to. From the root the library gets
    // 19, as b.mkv counts once in its own folder and once through the link.
    EXPECT_EQ(scan.at("totalBytes").as_int64(), 12);
    EXPECT_EQ(get_json("library", root().string()).at("totalBytes").as_int64(), 19);
}

TEST_F(StorageApi, FilesWhoseSizeCannotBeReadArePassedOverWithAWarning) {
    SKIP_ON_WINDOWS("dangling symbolic links and the POSIX error text");
    tree({{"Show/a.mkv", 1}, {"Show/z.mkv", 2}});
    // The name shows up when the folder is read, but asking for its size fails, as gone.mkv does
    // not exist.
    fs::create_symlink(root() / "gone.mkv", root() / "Show" / "dangling.mkv");
    const std::string warning = "warning|Passed over '" + (root() / "Show" / "dangling.mkv").string() +
                                "': cannot read its size: No such file or directory";
    for (const char* endpoint : {"scan", "library"}) {
        // Made anew for each endpoint, so each must log the warning once and nothing else.
        LogCapture log;
        const bj::value listing = get_json(endpoint, root().string());
        EXPECT_EQ(listing.at("totalBytes").as_int64(), 3) << endpoint;
        EXPECT_EQ(log.lines(), std::vector<std::string>{warning}) << endpoint;
    }
    EXPECT_EQ(names_of(get_json("scan", root().string())), (std::set<std::string>{"a.mkv", "z.mkv"}));
}

TEST_F(StorageApi, FoldersThatCannotBeListedArePassedOver) {
#ifdef _WIN32
    GTEST_SKIP() << "POSIX only: mode bits that forbid listing";
#else
    tree({{"open/a.mkv", 1}, {"closed/b.mkv", 2}});
    fs::permissions(root() / "closed", fs::perms::none);
    // Tries the listing as the current user: a superuser is not bound by mode bits, and then the
    // test would prove nothing.
    DIR* probe = ::opendir((root() / "closed").c_str());
    if (probe) ::closedir(probe);
    const bj::value scan = get_json("scan", root().string());
    // Restored before the skip and the check, so that the temporary folder can be cleared whatever
    // the outcome.
    fs::permissions(root() / "closed", fs::perms::owner_all);
    if (probe) GTEST_SKIP() << "this user can list any folder";
    EXPECT_EQ(names_of(scan), (std::set<std::string>{"a.mkv"}));
#endif
}

TEST_F(StorageApi, DiskMeasuresTheVolumeThatHoldsOrWouldHoldThePath) {
    write_file(root() / "film.mkv", 1);
    const auto capacity = static_cast<std::int64_t>(fs::space(root()).capacity);
    // The second path lacks two levels and the third runs through a file; in both cases the
    // nearest place that exists decides the volume.
    for (const std::string& path :
         {root().string(), (root() / "New" / "Deeper").string(), (root() / "film.mkv" / "under-a-file").string()}) {
        const auto response = get("disk", path);
        ASSERT_EQ(response.result_int(), 200u) << path << ": " << response.body();
        EXPECT_TRUE(response.body().starts_with("{\"totalBytes\":")) << response.body();
        const bj::value disk = bj::parse(response.body());
        EXPECT_EQ(disk.at("totalBytes").as_int64(), capacity) << path;
        // Both numbers come from one answer, as free space may change between requests.
        EXPECT_EQ(disk.at("usedBytes").as_int64(), capacity - disk.at("freeBytes").as_int64());
        EXPECT_GE(disk.at("freeBytes").as_int64(), 0);
        EXPECT_EQ(text(disk.at("path")), path);
        EXPECT_EQ(disk.at("volume"), get_json("disk", root().string()).at("volume")) << path;
    }
#ifdef __linux__
    // Another file system is another volume.
    EXPECT_NE(get_json("disk", "/proc").at("volume"), get_json("disk", root().string()).at("volume"));
#endif
}

TEST_F(StorageApi, DiskFailures) {
    SKIP_ON_WINDOWS("symbolic link loops and the POSIX error texts; WindowsDisk covers missing drives");
    // Each link leads to the other, so resolving either fails with an error other than "not
    // found", hence 500 instead of 404.
    fs::create_symlink(root() / "loop-b", root() / "loop-a");
    fs::create_symlink(root() / "loop-a", root() / "loop-b");
    struct Case {
        std::string path;
        unsigned status;
        std::string detail;
    };
    // The relative path has no existing part to measure, and the path with a trailing NUL is not
    // taken for the temporary folder it would be without it, so both give 404 with the path
    // repeated in full.
    const Case cases[] = {
        {"no-such-folder-for-wayfold/Movies", 404, "Path not found: no-such-folder-for-wayfold/Movies"},
        {"", 404, "Path not found: "},
        {root().string() + std::string(1, '\0'), 404, "Path not found: " + root().string() + std::string(1, '\0')},
        {(root() / "loop-a").string(), 500, "Too many levels of symbolic links (os error 40)"},
    };
    for (const Case& c : cases) {
        const auto response = get("disk", c.path);
        EXPECT_EQ(response.result_int(), c.status) << c.path;
        EXPECT_EQ(response.body(), bj::serialize(bj::object{{"detail", c.detail}})) << c.path;
    }
}

}  // namespace
