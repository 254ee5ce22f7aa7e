// The copy queue's pure rules: path mapping, destination paths, percentages and event texts.
#include "services/queue/queue_request.hpp"

#include "posix_only.hpp"
#include "services/queue/queue_events.hpp"
#include "services/queue/remap.hpp"

#include <gtest/gtest.h>

using namespace wayfold::queue;
using wayfold::services::ItemResult;
using wayfold::services::Outcome;

namespace {

// Checks the queue's text rules without a server or a disk: how a remote path becomes a local one,
// where an item's file lands, whether that place is inside the chosen folder, and the exact bytes
// of each event. The path rules are tables of rows run by one loop, with SCOPED_TRACE naming the
// row that failed. No state is shared, so the cases can run in any order. Two path functions work
// as a pair: destination_path joins without judging, and destination_stays_inside gives the
// verdict on such a join.
TEST(QueueRemap, MapsWholeComponentsIgnoringCaseAndSlashKind) {
    SKIP_ON_WINDOWS("\"/\" as the separator; WindowsPaths.RemapAndDestinationsUseBackslashes");
    struct Case {
        const char* path;
        const char* remote;
        const char* local;
        const char* expected;
    };
    // A prefix matches up to a separator, not up to a letter: "/DATA/movies/x/y.mkv" loses
    // "/data/Movies/" and gives "/mnt/m/x/y.mkv", while "/data/moviesx/y.mkv" stays as it was. An
    // empty prefix on either side turns the mapping off. Ignoring case reaches accented letters
    // too, as the last row shows.
    const Case cases[] = {
        // Trailing separators on either prefix are neither needed nor doubled; the rest keeps "/".
        {"/data/media/Movies/A (2001)/a.mkv", "/data/media/", "Z:\\", "Z:/Movies/A (2001)/a.mkv"},
        {"/data/media/Movies/A (2001)/a.mkv", "\\data\\media", "Z:\\", "Z:/Movies/A (2001)/a.mkv"},
        {"\\\\nas\\media\\TV\\x.mkv", "//nas/media", "/mnt/media/", "/mnt/media/TV/x.mkv"},
        {"/DATA/movies/x/y.mkv", "/data/Movies/", "/mnt/m", "/mnt/m/x/y.mkv"},
        {"/data/moviesx/y.mkv", "/data/Movies/", "/mnt/m", "/data/moviesx/y.mkv"},
        {"/data/movies2/x.mkv", "/data/movies", "/mnt/m", "/data/movies2/x.mkv"},
        {"/DATA/Movies", "/data/movies", "/mnt/m/", "/mnt/m"},
        {"/data/movies/x.mkv", "/data/movies", "", "/data/movies/x.mkv"},
        {"/data/movies/x.mkv", "", "/mnt/m", "/data/movies/x.mkv"},
        // A prefix of slashes alone matches every absolute path, and the empty one.
        {"/data/x.mkv", "///", "/mnt", "/mnt/data/x.mkv"},
        {"", "/", "/mnt", "/mnt"},
        {"data/x.mkv", "/", "/mnt", "data/x.mkv"},
        // Unmatched paths come back as given, backslashes and all.
        {"D:\\Films\\a.mkv", "/data", "/mnt", "D:\\Films\\a.mkv"},
        {"/Média/Éte/a.mkv", "/média/éTE", "/mnt/e", "/mnt/e/a.mkv"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.path << " with " << c.remote << " -> " << c.local);
        EXPECT_EQ(remap(c.path, c.remote, c.local), c.expected);
    }
}

// Both remote prefixes are equal, so the id alone decides between "/r" and "/s". The "movie-"
// start is matched with its case: "Movie-7" falls to the Sonarr pair.
TEST(QueueRemap, PrefixPairFollowsTheItemKind) {
    SKIP_ON_WINDOWS("\"/\" as the separator");
    QueueStartRequest request;
    request.radarr_remote_prefix = "/movies";
    request.radarr_local_prefix = "/r";
    request.sonarr_remote_prefix = "/movies";
    request.sonarr_local_prefix = "/s";
    // The braces fill id, label, src_path, dest_dir and relative_path in that order.
    const auto source = [&](const char* id) { return source_path({id, "", "/movies/a.mkv", "", ""}, request); };
    EXPECT_EQ(source("movie-7"), "/r/a.mkv");
    EXPECT_EQ(source("ep-7"), "/s/a.mkv");
    EXPECT_EQ(source("Movie-7"), "/s/a.mkv");
}

TEST(QueueDestination, JoinsTheRelativePathOrTheBareName) {
    SKIP_ON_WINDOWS("\"/\" as the separator; WindowsPaths.JoinWithBackslashesAndDriveAnchors");
    struct Case {
        const char* dest_dir;
        const char* relative_path;
        bool preserve;
        const char* expected;
    };
    // Without preserve the relative path is ignored. With it, an absolute relative path replaces
    // the folder altogether, so "/elsewhere/Heat.mkv" leaves "/media/usb/Movies" behind.
    const Case cases[] = {
        {"E:\\Movies", "Heat (1995)/Heat.mkv", false, "E:\\Movies/Heat.mkv"},
        {"/media/usb/Movies", "Heat (1995)/Heat.mkv", true, "/media/usb/Movies/Heat (1995)/Heat.mkv"},
        {"/media/usb/Movies/", "Heat (1995)\\Heat.mkv", true, "/media/usb/Movies/Heat (1995)\\Heat.mkv"},
        {"/media/usb/Movies", "/elsewhere/Heat.mkv", true, "/elsewhere/Heat.mkv"},
        {"", "Heat (1995)/Heat.mkv", true, "Heat (1995)/Heat.mkv"},
        {"/media/usb/TV", "ignored", false, "/media/usb/TV/Heat.mkv"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.dest_dir << " + " << c.relative_path);
        // The bare name comes from the unmapped path, after its last slash of either kind.
        const CopyItem item{"movie-1", "Heat", "/data/Movies\\Heat (1995)/Heat.mkv", c.dest_dir, c.relative_path};
        EXPECT_EQ(destination_path(item, c.preserve), c.expected);
    }
}

TEST(QueueDestination, StaysInsideTheDestinationFolder) {
    struct Case {
        const char* src_path;
        const char* relative_path;
        bool preserve;
        bool inside;
    };
    // ".." is refused as a whole name between slashes of either kind, so "Heat..mkv" passes.
    // Without preserve the name is cut from src_path, and "/data/.." and "/data/" then leave ".."
    // and nothing, neither of which can name a file.
    const Case cases[] = {
        {"/data/Heat (1995)/Heat.mkv", "Heat (1995)/Heat.mkv", true, true},
        {"/data/Heat (1995)/Heat.mkv", "Heat (1995)/Heat..mkv", true, true},
        {"/data/Heat (1995)/Heat.mkv", "./Heat.mkv", true, true},
        {"/data/x.mkv", "/x.mkv", true, false},  // a file at the server's root: its last two parts
        {"/data/x.mkv", "\\x.mkv", true, false},
        {"/data/x.mkv", "../x.mkv", true, false},
        {"/data/x.mkv", "Show/../../x.mkv", true, false},
        {"/data/x.mkv", "Show\\..\\..\\x.mkv", true, false},
        {"/data/x.mkv", "", true, false},
        {"/data/..", "ignored", false, false},
        {"/data/", "ignored", false, false},
        {"/data/x.mkv", "../escape", false, true},  // only the bare name counts without the structure
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.src_path << " | " << c.relative_path << " | " << c.preserve);
        const CopyItem item{"movie-1", "X", c.src_path, "/media/usb/Movies", c.relative_path};
        EXPECT_EQ(destination_stays_inside(item, c.preserve), c.inside);
    }
}

// Exact halves go to the even neighbour: 1 of 8 is 12.5 and gives 12, 27 of 200 is 13.5 and gives
// 14. A total of 0 gives 0 instead of a division by zero, and the last line uses byte counts far
// beyond 32 bits.
TEST(QueueEvents, PercentRoundsHalvesToEven) {
    const std::int64_t MiB = 1048576;
    EXPECT_EQ(progress_percent(1, 8), 12);
    EXPECT_EQ(progress_percent(27, 200), 14);
    EXPECT_EQ(progress_percent(1, 200), 0);
    EXPECT_EQ(progress_percent(3, 200), 2);
    EXPECT_EQ(progress_percent(MiB, 3 * MiB), 33);
    EXPECT_EQ(progress_percent(2 * MiB, 3 * MiB), 67);
    EXPECT_EQ(progress_percent(3 * MiB, 3 * MiB), 100);
    EXPECT_EQ(progress_percent(5 * MiB, 0), 0);
    EXPECT_EQ(progress_percent(std::int64_t(40) << 30, std::int64_t(80) << 30), 50);
}

TEST(QueueEvents, WireTextIsExact) {
    const CopyItem item{"movie-7", "Heat", "", "", ""};
    EXPECT_EQ(start_event(item), "data: {\"type\": \"start\", \"id\": \"movie-7\", \"label\": \"Heat\"}\n\n");
    const CopyItem other{"ep-1", "Am\xc3\xa9lie \"\xf0\x9f\x8e\xac\"\\", "", "", ""};
    EXPECT_EQ(
        start_event(other),
        "data: {\"type\": \"start\", \"id\": \"ep-1\", \"label\": \"Am\\u00e9lie \\\"\\ud83c\\udfac\\\"\\\\\"}\n\n");
    EXPECT_EQ(progress_event("ep-1", 67), "data: {\"type\": \"progress\", \"id\": \"ep-1\", \"percent\": 67}\n\n");
    EXPECT_EQ(outcome_event("ep-1", {Outcome::skipped}), "data: {\"type\": \"skipped\", \"id\": \"ep-1\"}\n\n");
    EXPECT_EQ(outcome_event("ep-1", {Outcome::copied}), "data: {\"type\": \"done\", \"id\": \"ep-1\"}\n\n");
    // The three failing outcomes look the same on the wire; a client can tell them apart by the
    // message alone.
    for (const Outcome failure : {Outcome::failed, Outcome::stopped, Outcome::drive_gone})
        EXPECT_EQ(outcome_event("ep-1", {failure, "Disk \xc3\xa9"}),
                  "data: {\"type\": \"error\", \"id\": \"ep-1\", \"message\": \"Disk \\u00e9\"}\n\n");
    // The "stopped" key is absent, not empty, when no reason is given.
    EXPECT_EQ(complete_event(), "data: {\"type\": \"complete\"}\n\n");
    EXPECT_EQ(complete_event("Stopped on request"),
              "data: {\"type\": \"complete\", \"stopped\": \"Stopped on request\"}\n\n");
}

}  // namespace
