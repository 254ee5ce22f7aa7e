// POST /api/queue/check over a real socket against real files: sizes and existence only.
#include "temp_dir.hpp"
#include "test_server.hpp"

#include <boost/json.hpp>
#include <boost/url/encode.hpp>
#include <boost/url/rfc/unreserved_chars.hpp>
#include <gtest/gtest.h>

#include <fstream>

#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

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
    write_file(drive / "orphan.mkv", 7);  // its source is missing: the copy would fail, whatever is there
    write_file(drive / "empty.mkv", 0);
    write_file(local / "new.mkv", 20);
    const bj::array items{
        item("movie-1", "/srv/movies/same.mkv", drive, "same.mkv"),  // through the Radarr mapping
        item("movie-2", local / "short.mkv", drive, "short.mkv"),
        item("ep-3", local / "orphan.mkv", drive, "orphan.mkv"),
        item("ep-4", local / "empty.mkv", drive, "empty.mkv"),
        item("ep-5", local / "new.mkv", drive / "Show" / "Season 1", "new.mkv"),
        item("movie-6", local / "same.mkv", drive / "elsewhere", "same.mkv"),
    };
    // What each folder gets: the drive's own folder holds movie-2 (and movie-1 unless skipped).
    const auto by_dest = [&](std::int64_t drive_bytes) {
        return bj::serialize(bj::object{{drive.string(), drive_bytes},
                                        {(drive / "Show" / "Season 1").string(), 20},
                                        {(drive / "elsewhere").string(), 10}});
    };
    const auto missing =
        bj::serialize(bj::object{{"ep-3", (local / "orphan.mkv").string()}, {"ep-4", (local / "empty.mkv").string()}});
    struct Case {
        bool skip_existing;
        std::string expected;
    };
    const Case cases[] = {
        {true,
         R"({"needed_bytes":40,"skipped_bytes":10,"skipped_count":1,)"
         R"("item_exists":{"movie-1":true,"movie-2":false,"ep-3":true,"ep-4":false,"ep-5":false,"movie-6":false},)"
         R"("needed_by_dest":)" +
             by_dest(10) +
             R"(,"item_bytes":{"movie-1":0,"movie-2":10,"ep-3":0,"ep-4":0,"ep-5":20,"movie-6":10},)"
             R"("missing_sources":)" +
             missing + R"(,"subtitle_count":{},"conversions":{}})"},
        {false,
         R"({"needed_bytes":50,"skipped_bytes":0,"skipped_count":0,)"
         R"("item_exists":{"movie-1":true,"movie-2":false,"ep-3":true,"ep-4":false,"ep-5":false,"movie-6":false},)"
         R"("needed_by_dest":)" +
             by_dest(20) +
             R"(,"item_bytes":{"movie-1":10,"movie-2":10,"ep-3":0,"ep-4":0,"ep-5":20,"movie-6":10},)"
             R"("missing_sources":)" +
             missing + R"(,"subtitle_count":{},"conversions":{}})"},
    };
    for (const Case& c : cases) {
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

// The drive rows weigh each folder with what goes to it: ten spellings of one folder, a link to it
// among them, are one key, named as the batch first spelled it; a folder not made yet as well.
TEST_F(QueueCheckTest, OneFolderHasOneKeyHoweverSpelled) {
    fs::create_directories(drive / "Sub");
    std::vector<std::string> spellings{drive.string(),
                                       drive.string() + "/",
                                       drive.string() + "//",
                                       (drive / "." / "").string(),
                                       (drive / "Sub" / "..").string(),
                                       (drive.parent_path() / "." / drive.filename()).string(),
                                       (drive / "Sub" / ".." / ".").string()};
#ifndef _WIN32
    fs::create_directory_symlink(drive, dir.path() / "link");
    spellings.push_back((dir.path() / "link").string());
    spellings.push_back((dir.path() / "link" / "").string());
#endif
    bj::array items;
    for (std::size_t i = 0; i < spellings.size(); ++i) {
        write_file(local / ("f" + std::to_string(i) + ".mkv"), 10);
        items.push_back(item("movie-" + std::to_string(i), local / ("f" + std::to_string(i) + ".mkv"), spellings[i],
                             "f" + std::to_string(i) + ".mkv"));
    }
    write_file(local / "n.mkv", 7);
    for (const fs::path& unmade : {drive / "New", drive / "New" / "", drive / "Sub" / ".." / "New"})
        items.push_back(
            item("ep-" + std::to_string(items.size()), local / "n.mkv", unmade, std::to_string(items.size()) + ".mkv"));

    const auto answer =
        bj::parse(http_post(server.port(), "/api/queue/check", bj::serialize(bj::object{{"items", items}})).body());
    const auto ten = static_cast<std::int64_t>(10 * spellings.size());
    EXPECT_EQ(answer.at("needed_by_dest"), (bj::object{{drive.string(), ten}, {(drive / "New").string(), 21}}));
    EXPECT_EQ(answer.at("needed_bytes"), ten + 21);
}

// An item queued twice is written once: the same id (its last entry counts, as item_exists keeps
// it), or another id with the same destination file, however spelled.
TEST_F(QueueCheckTest, AnItemQueuedTwiceCountsOnce) {
    write_file(local / "a.mkv", 10);
    write_file(local / "b.mkv", 100);
    write_file(drive / "a.mkv", 10);
    const auto check = [&](bj::array items) {
        return bj::parse(http_post(server.port(), "/api/queue/check",
                                   bj::serialize(bj::object{{"items", std::move(items)}, {"skip_existing", true}}))
                             .body());
    };
    struct Case {
        const char* name;
        bj::array items;
        std::int64_t needed, skipped_bytes, skipped_count;
        bj::object item_bytes;  // the entry that writes the file has the bytes, the other 0
    };
    const Case cases[] = {
        {"the same entry twice",
         {item("movie-1", local / "b.mkv", drive, "b.mkv"), item("movie-1", local / "b.mkv", drive, "b.mkv")},
         100,
         0,
         0,
         {{"movie-1", 100}}},
        {"one id, the last entry counts",
         {item("movie-1", local / "a.mkv", drive, "a.mkv"), item("movie-1", local / "b.mkv", drive, "b.mkv")},
         100,
         0,
         0,
         {{"movie-1", 100}}},
        {"one id, the last entry skipped",
         {item("movie-1", local / "b.mkv", drive, "b.mkv"), item("movie-1", local / "a.mkv", drive, "a.mkv")},
         0,
         10,
         1,
         {{"movie-1", 0}}},
        {"two ids, one destination file",
         {item("movie-1", local / "b.mkv", drive, "Film/b.mkv"),
          item("movie-2", local / "b.mkv", drive.string() + "/", "Film//b.mkv")},
         100,
         0,
         0,
         {{"movie-1", 100}, {"movie-2", 0}}},
        {"two ids, two files",
         {item("movie-1", local / "b.mkv", drive, "b.mkv"), item("movie-2", local / "b.mkv", drive, "c.mkv")},
         200,
         0,
         0,
         {{"movie-1", 100}, {"movie-2", 100}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto answer = check(c.items);
        EXPECT_EQ(answer.at("needed_bytes"), c.needed);
        EXPECT_EQ(answer.at("skipped_bytes"), c.skipped_bytes);
        EXPECT_EQ(answer.at("skipped_count"), c.skipped_count);
        EXPECT_EQ(answer.at("needed_by_dest"), (bj::object{{drive.string(), c.needed}}));
        EXPECT_EQ(answer.at("item_bytes"), c.item_bytes);
    }
}

TEST_F(QueueCheckTest, EmptyBatchIsAllZeros) {
    const auto response = http_post(server.port(), "/api/queue/check", R"({"items": []})");
    EXPECT_EQ(response.result_int(), 200);
    EXPECT_EQ(response.body(),
              R"({"needed_bytes":0,"skipped_bytes":0,"skipped_count":0,"item_exists":{},"needed_by_dest":{},)"
              R"("item_bytes":{},"missing_sources":{},"subtitle_count":{},"conversions":{}})");
}

// A source the copy could not read is told before the start, whatever the drive holds, and weighs
// on no drive: one that is not there, a folder, a FIFO, one without read permission.
TEST_F(QueueCheckTest, ASourceThatCannotBeReadIsToldApart) {
    write_file(local / "fine.mkv", 10);
    fs::create_directories(local / "folder.mkv");
    write_file(drive / "gone.mkv", 10);  // on the drive already: with its source gone, still told
    std::vector<std::string> cases{"gone.mkv", "folder.mkv"};
#ifndef _WIN32
    ::mkfifo((local / "fifo.mkv").c_str(), 0600);
    cases.push_back("fifo.mkv");
    write_file(local / "locked.mkv", 10);
    fs::permissions(local / "locked.mkv", fs::perms::none);
    if (::geteuid() != 0) cases.push_back("locked.mkv");  // root reads it all the same
#endif
    bj::array items{item("movie-0", local / "fine.mkv", drive, "fine.mkv")};
    bj::object missing;
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const std::string id = "movie-" + std::to_string(i + 1);
        items.push_back(item(id, local / cases[i], drive, cases[i]));
        missing[id] = (local / cases[i]).string();
    }
    const auto answer = bj::parse(http_post(server.port(), "/api/queue/check",
                                            bj::serialize(bj::object{{"items", items}, {"skip_existing", true}}))
                                      .body());
    EXPECT_EQ(answer.at("missing_sources"), missing);
    EXPECT_EQ(answer.at("needed_bytes"), 10);
    EXPECT_EQ(answer.at("skipped_count"), 0);
    EXPECT_EQ(answer.at("needed_by_dest"), (bj::object{{drive.string(), 10}}));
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
    write_file(local / "a.mkv", 10);
    write_file(drive / "Film" / "a.mkv.wayfold-part", 10);
    const bj::array items{item("movie-1", local / "a.mkv", drive, "Film/a.mkv")};
    const auto check = http_post(server.port(), "/api/queue/check", bj::serialize(bj::object{{"items", items}}));
    EXPECT_EQ(check.body(),
              R"({"needed_bytes":10,"skipped_bytes":0,"skipped_count":0,"item_exists":{"movie-1":false},)"
              R"("needed_by_dest":)" +
                  bj::serialize(bj::object{{drive.string(), 10}}) +
                  R"(,"item_bytes":{"movie-1":10},"missing_sources":{},"subtitle_count":{},"conversions":{}})");
    const auto scan =
        bj::parse(http_get(server.port(), "/api/storage/scan?path=" +
                                              boost::urls::encode(drive.string(), boost::urls::unreserved_chars))
                      .body());
    EXPECT_EQ(scan.at("fileCount"), 0);
}

}  // namespace
