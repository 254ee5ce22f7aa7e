// POST /api/queue/check over a real socket against real files: sizes and existence only.
#include "temp_dir.hpp"
#include "test_server.hpp"

#include <boost/json.hpp>
#include <boost/url/encode.hpp>
#include <boost/url/rfc/unreserved_chars.hpp>
#include <gtest/gtest.h>

#include <fstream>

namespace bj = boost::json;
namespace fs = std::filesystem;

namespace {

// Builds one entry of "items". The destination file is dest_dir joined with relative_path, while
// the totals per destination use dest_dir alone as their key.
bj::object item(std::string id, const fs::path& src, const fs::path& dest_dir, std::string relative) {
    return {{"id", std::move(id)},
            {"label", "x"},
            {"src_path", src.string()},
            {"dest_dir", dest_dir.string()},
            {"relative_path", std::move(relative)}};
}

class QueueCheckTest : public ::testing::Test {
protected:
    // The folder is declared before the server because the server's configuration path lies in it;
    // it is also destroyed after the server. The two paths below are only names until a test
    // writes files under them.
    TempDir dir;
    TestServer server{context_for(dir.path() / "config.json")};
    fs::path local = dir.path() / "local";
    fs::path drive = dir.path() / "drive";
};

TEST_F(QueueCheckTest, CountsWhatWouldBeCopiedAndWhatIsThere) {
    write_file(local / "same.mkv", 10);
    write_file(drive / "same.mkv", 10);
    write_file(local / "short.mkv", 10);
    write_file(drive / "short.mkv", 5);
    write_file(drive / "orphan.mkv", 7);  // its source is missing: a non-empty destination counts
    write_file(drive / "empty.mkv", 0);
    write_file(local / "new.mkv", 20);
    // Existence depends on size: 10 against 10 bytes is there, 10 against 5 is not. With the
    // source missing, 7 bytes at the destination count as there and 0 bytes do not. Both movie-1
    // entries add to the byte totals, but item_exists has one key per id, and the later entry
    // makes it false.
    const bj::array items{
        item("movie-1", "/srv/movies/same.mkv", drive, "same.mkv"),  // through the Radarr mapping
        item("movie-2", local / "short.mkv", drive, "short.mkv"),
        item("ep-3", local / "orphan.mkv", drive, "orphan.mkv"),
        item("ep-4", local / "empty.mkv", drive, "empty.mkv"),
        item("ep-5", local / "new.mkv", drive / "Show" / "Season 1", "new.mkv"),
        item("movie-1", local / "same.mkv", drive / "elsewhere", "same.mkv"),  // a later duplicate wins
    };
    // What each folder gets: the drive's own folder holds movie-2 (and movie-1 unless skipped).
    const auto by_dest = [&](std::int64_t drive_bytes) {
        // The response is compared as text, so the keys must come in the order in which the items
        // first name each folder. Serializing the paths here gives them the same JSON escaping as
        // in the answer.
        return bj::serialize(bj::object{{drive.string(), drive_bytes},
                                        {(drive / "Show" / "Season 1").string(), 20},
                                        {(drive / "elsewhere").string(), 10}});
    };
    struct Case {
        bool skip_existing;
        std::string expected;
    };
    // When skipping, short.mkv (10), new.mkv (20) and the copy to "elsewhere" (10) make 40;
    // same.mkv and orphan.mkv are the two skipped, the latter adding no bytes as its source is
    // missing. Without skipping, same.mkv brings the total to 50. item_exists is the same in both
    // cases.
    const Case cases[] = {
        {true, R"({"needed_bytes":40,"skipped_bytes":10,"skipped_count":2,)"
               R"("item_exists":{"movie-1":false,"movie-2":false,"ep-3":true,"ep-4":false,"ep-5":false},)"
               R"("needed_by_dest":)" +
                   by_dest(10) + "}"},
        {false, R"({"needed_bytes":50,"skipped_bytes":0,"skipped_count":0,)"
                R"("item_exists":{"movie-1":false,"movie-2":false,"ep-3":true,"ep-4":false,"ep-5":false},)"
                R"("needed_by_dest":)" +
                    by_dest(20) + "}"},
    };
    for (const Case& c : cases) {
        // The remote prefix differs from the item's path in case and has a trailing slash, yet
        // must match. Otherwise the source of same.mkv would not be found and its 10 bytes would
        // be absent from the totals.
        const bj::object body{{"items", items},
                              {"skip_existing", c.skip_existing},
                              {"radarr_remote_prefix", "/SRV/Movies/"},
                              {"radarr_local_prefix", local.string()}};
        const auto response = http_post(server.port(), "/api/queue/check", bj::serialize(body));
        EXPECT_EQ(response.result_int(), 200);
        EXPECT_EQ(response.body(), c.expected);
    }
    // A dry run: no folder was made for the new items.
    EXPECT_FALSE(fs::exists(drive / "Show"));
    EXPECT_FALSE(fs::exists(drive / "elsewhere"));
}

TEST_F(QueueCheckTest, EmptyBatchIsAllZeros) {
    // The skip and prefix fields are left out too, so this also shows that a body needs only
    // "items".
    const auto response = http_post(server.port(), "/api/queue/check", R"({"items": []})");
    EXPECT_EQ(response.result_int(), 200);
    EXPECT_EQ(response.body(),
              R"({"needed_bytes":0,"skipped_bytes":0,"skipped_count":0,"item_exists":{},"needed_by_dest":{}})");
}

TEST_F(QueueCheckTest, RefusesABodyThatIsNoBatch) {
    // The first body lacks "items"; the second has an item without dest_dir and relative_path.
    for (const char* body : {R"({})", R"({"items": [{"id": "movie-1", "label": "x", "src_path": "/a"}]})"}) {
        SCOPED_TRACE(body);
        EXPECT_EQ(http_post(server.port(), "/api/queue/check", body).result_int(), 422);
    }
}

// A copy still under its temporary name is not there yet: the check counts it as missing and the
// scan of the drive lists nothing.
TEST_F(QueueCheckTest, AnUnfinishedCopyIsNotThere) {
    // Source and part file have the same size, so only the temporary name can make the check count
    // the copy as missing.
    write_file(local / "a.mkv", 10);
    write_file(drive / "Film" / "a.mkv.wayfold-part", 10);
    const bj::array items{item("movie-1", local / "a.mkv", drive, "Film/a.mkv")};
    const auto check = http_post(server.port(), "/api/queue/check", bj::serialize(bj::object{{"items", items}}));
    EXPECT_EQ(check.body(), R"({"needed_bytes":10,"skipped_bytes":0,"skipped_count":0,"item_exists":{"movie-1":false},)"
                            R"("needed_by_dest":)" +
                                bj::serialize(bj::object{{drive.string(), 10}}) + "}");
    // The path goes into a query string, so all but unreserved characters are percent-encoded, the
    // slashes included.
    const auto scan =
        bj::parse(http_get(server.port(), "/api/storage/scan?path=" +
                                              boost::urls::encode(drive.string(), boost::urls::unreserved_chars))
                      .body());
    EXPECT_EQ(scan.at("fileCount"), 0);
}

}  // namespace
