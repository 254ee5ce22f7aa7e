// copy_item on real files: chunking and progress, the skip rule, the temporary name and the rename,
// links on the drive, a stop asked for, resuming an interrupted copy, the copies in flight, a reader
// that falls behind, leaves or outlasts the process.
#include "services/copy_service.hpp"

#include "posix_only.hpp"
#include "real_drives.hpp"
#include "temp_dir.hpp"

#include <boost/asio.hpp>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <limits>
#include <optional>
#include <thread>
#ifndef _WIN32
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#endif

using namespace wayfold::services;
namespace asio = boost::asio;
namespace fs = std::filesystem;

namespace {

constexpr std::int64_t MiB = 1048576;
using Events = std::vector<ItemFeed::Event>;

// Every byte depends on its offset and its chunk, so a lost, doubled or reordered chunk shows.
std::string pattern(std::int64_t size) {
    std::string content(static_cast<std::size_t>(size), '\0');
    for (std::int64_t i = 0; i < size; ++i) content[i] = static_cast<char>(i * 7 + i / MiB);
    return content;
}

CopyProgress progress(std::int64_t copied, std::int64_t total) { return {copied, total}; }
ItemResult result(Outcome outcome, std::string message = {}) { return {outcome, std::move(message)}; }

}  // namespace

// Failures name the events, not their bytes.
namespace wayfold::services {
void PrintTo(const CopyProgress& p, std::ostream* out) { *out << "progress(" << p.copied << ", " << p.total << ")"; }
void PrintTo(const Verifying&, std::ostream* out) { *out << "verifying"; }
void PrintTo(const ItemResult& r, std::ostream* out) {
    *out << "result(" << static_cast<int>(r.outcome) << ", \"" << r.message << "\")";
}
}  // namespace wayfold::services

namespace {

class CopyServiceTest : public ::testing::Test {
protected:
    // The job of copying src.mkv to `below` ("/" between names) under the drive folder.
    CopyJob job(const std::string& below, const fs::path& source = {}) const {
        CopyJob job{"movie-1", "Film", (source.empty() ? dir.path() / "src.mkv" : source).string(), drive.string()};
        for (std::size_t start = 0; start <= below.size();) {
            const auto end = std::min(below.find('/', start), below.size());
            job.folders.push_back(below.substr(start, end - start));
            start = end + 1;
        }
        job.name = job.folders.back();
        job.folders.pop_back();
        job.dest = (drive / below).string();
        return job;
    }

    // One item on an event loop of its own, the file work on a pool, as the server runs it; every
    // event is read as it comes, and `on_event` may act on each.
    Events run(CopyJob job, ItemCopyOptions options = {},
               const std::function<void(const ItemFeed::Event&)>& on_event = {}) {
        asio::io_context loop;
        options.loop = loop.get_executor();
        options.files = pool().get_executor();
        Events events;
        std::exception_ptr failure;
        asio::co_spawn(
            loop,
            [&]() -> asio::awaitable<void> {
                ItemFeed feed = copy_item(std::move(job), std::move(options));
                while (events.empty() || !std::holds_alternative<ItemResult>(events.back())) {
                    events.push_back(co_await feed.next());
                    if (on_event) on_event(events.back());
                }
            },
            [&](std::exception_ptr e) { failure = e; });
        loop.run();
        if (failure) std::rethrow_exception(failure);
        return events;
    }
    ItemResult outcome_of(const Events& events) const { return std::get<ItemResult>(events.back()); }

    fs::path src() const { return dir.path() / "src.mkv"; }
    fs::path dest() const { return drive / "dest.mkv"; }
    fs::path part() const { return drive / "dest.mkv.wayfold-part"; }

    // Made on first use, so that a test may first enter a mount namespace of its own.
    asio::thread_pool& pool() {
        if (!pool_) pool_.emplace(2);
        return *pool_;
    }

    TempDir dir;
    fs::path drive = dir.path() / "drive";
    std::optional<asio::thread_pool> pool_;
};

// On a real drive, a tmpfs in a mount namespace of the test's own, pulled under the copy.
class CopyServiceDriveTest : public CopyServiceTest {
protected:
    void SetUp() override {
#ifdef _WIN32
        GTEST_SKIP() << "POSIX mounts";
#else
        if (auto why = enter_private_mounts()) GTEST_SKIP() << *why;
#endif
    }
};

TEST_F(CopyServiceTest, CopiesInChunksWithOneReportPerChunk) {
    struct Case {
        std::int64_t size;
        Events events;
    };
    const Case cases[] = {
        {0, {result(Outcome::copied)}},
        {MiB, {progress(MiB, MiB), result(Outcome::copied)}},
        {5 * MiB / 2,
         {progress(MiB, 5 * MiB / 2), progress(2 * MiB, 5 * MiB / 2), progress(5 * MiB / 2, 5 * MiB / 2),
          result(Outcome::copied)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        const std::string content = pattern(c.size);
        write_file(src(), content);
        EXPECT_EQ(run(job("dest.mkv")), c.events);
        EXPECT_TRUE(read_file(dest()) == content);
        EXPECT_FALSE(fs::exists(part()));
    }
}

// The file takes its final name only once whole: while it is written, only the part file is there.
TEST_F(CopyServiceTest, WritesUnderATemporaryNameAndRenamesOnceWhole) {
    const std::string content = pattern(4 * MiB);
    write_file(src(), content);
    write_file(dest(), "old");
    bool final_name_held_old = false, part_seen = false;
    const Events events = run(job("dest.mkv"), {}, [&](const ItemFeed::Event& event) {
        if (!std::holds_alternative<CopyProgress>(event) || part_seen) return;
        part_seen = fs::exists(part());
        final_name_held_old = read_file(dest()) == "old";
    });
    EXPECT_EQ(outcome_of(events), result(Outcome::copied));
    EXPECT_TRUE(part_seen);
    EXPECT_TRUE(final_name_held_old);
    EXPECT_TRUE(read_file(dest()) == content);
    EXPECT_FALSE(fs::exists(part()));
}

TEST_F(CopyServiceTest, SkipsOnlyAnEqualSizeWhenAsked) {
    struct Case {
        bool skip_existing;
        std::int64_t dest_size;
        bool skipped;
    };
    const Case cases[] = {{true, MiB, true}, {true, MiB + 1, false}, {true, 0, false}, {false, MiB, false}};
    const std::string content = pattern(MiB);
    write_file(src(), content);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.skip_existing << " " << c.dest_size);
        const std::string old(static_cast<std::size_t>(c.dest_size), 'x');
        write_file(dest(), old);
        const Events events = run(job("dest.mkv"), {.skip_existing = c.skip_existing});
        EXPECT_EQ(events.size(), c.skipped ? 1u : 2u);
        EXPECT_EQ(outcome_of(events), result(c.skipped ? Outcome::skipped : Outcome::copied));
        EXPECT_TRUE(read_file(dest()) == (c.skipped ? old : content));
    }
}

TEST_F(CopyServiceTest, CreatesMissingFoldersTheDestinationFolderIncluded) {
    write_file(src(), "abc");
    EXPECT_EQ(outcome_of(run(job("Heat (1995)/Heat.mkv"))), result(Outcome::copied));
    EXPECT_EQ(read_file(drive / "Heat (1995)" / "Heat.mkv"), "abc");
}

TEST_F(CopyServiceTest, MissingSourceFailsAndCreatesNothing) {
    const fs::path gone = dir.path() / "gone.mkv";
    EXPECT_EQ(run(job("new/gone.mkv", gone)),
              Events{result(Outcome::failed, "Source file not found: " + gone.string())});
    EXPECT_FALSE(fs::exists(drive));
}

// A link on the drive never sends a byte elsewhere: one among the folders fails the item, one at the
// file's own name (or at its temporary name) is replaced by the copy.
TEST_F(CopyServiceTest, LinksOnTheDriveAreNeverFollowed) {
    SKIP_ON_WINDOWS("symbolic links, which mingw's library does not make");
    const fs::path outside = dir.path() / "outside";
    struct Case {
        const char* name;
        std::function<void()> plant;
        std::string below;
        std::string error;  // empty: copied
    };
    const std::vector<Case> cases{
        {"link to a file at the name", [&] { fs::create_symlink(outside / "victim.mkv", drive / "a.mkv"); }, "a.mkv",
         ""},
        {"dangling link at the name", [&] { fs::create_symlink(outside / "new.mkv", drive / "a.mkv"); }, "a.mkv", ""},
        {"link at the temporary name",
         [&] { fs::create_symlink(outside / "victim.mkv", drive / "a.mkv.wayfold-part"); }, "a.mkv", ""},
        {"link to a folder among the folders", [&] { fs::create_directory_symlink(outside, drive / "Show"); },
         "Show/Season 1/e1.mkv", "The destination path holds a link: " + (drive / "Show").string()},
        {"link to a folder deeper down",
         [&] {
             fs::create_directories(drive / "Show");
             fs::create_directory_symlink(outside, drive / "Show" / "Season 1");
         },
         "Show/Season 1/e1.mkv", "The destination path holds a link: " + (drive / "Show" / "Season 1").string()},
    };
    const std::string content = pattern(MiB + 3);
    write_file(src(), content);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(drive);
        fs::remove_all(outside);
        fs::create_directories(drive);
        write_file(outside / "victim.mkv", "victim");
        c.plant();
        const ItemResult outcome = outcome_of(run(job(c.below), {.skip_existing = true}));
        EXPECT_EQ(outcome, c.error.empty() ? result(Outcome::copied) : result(Outcome::failed, c.error));
        std::vector<std::string> outside_files;
        for (const auto& entry : fs::recursive_directory_iterator(outside))
            outside_files.push_back(entry.path().filename().string());
        EXPECT_EQ(outside_files, std::vector<std::string>{"victim.mkv"});
        EXPECT_EQ(read_file(outside / "victim.mkv"), "victim");
        if (c.error.empty()) {
            EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(drive / c.below)));
            EXPECT_TRUE(read_file(drive / c.below) == content);
        }
    }
}

TEST_F(CopyServiceTest, NeverEmptiesTheSourceThroughAnotherName) {
    SKIP_ON_WINDOWS("hard links, which mingw's library does not make");
    fs::create_directories(drive);
    const std::string content = pattern(MiB + 5);
    write_file(drive / "a.mkv", content);
    fs::create_hard_link(drive / "a.mkv", drive / "hard.mkv");
    for (const char* name : {"a.mkv", "hard.mkv"}) {
        SCOPED_TRACE(name);
        const ItemResult outcome = outcome_of(run(job(name, drive / "a.mkv")));
        EXPECT_EQ(outcome,
                  result(Outcome::failed, "Source and destination are the same file: " + (drive / name).string()));
        EXPECT_TRUE(read_file(drive / "a.mkv") == content);
    }
}

TEST_F(CopyServiceTest, UnreadableSourceLeavesTheDestinationAlone) {
    fs::create_directories(dir.path() / "folder.mkv");
    const ItemResult outcome = outcome_of(run(job("dest.mkv", dir.path() / "folder.mkv")));
    EXPECT_EQ(outcome.outcome, Outcome::failed);
#ifdef _WIN32
    EXPECT_TRUE(outcome.message.ends_with(" (os error 336): " + (dir.path() / "folder.mkv").string()))
        << outcome.message;
#else
    EXPECT_EQ(outcome.message, "Is a directory (os error 21): " + (dir.path() / "folder.mkv").string());
#endif
    EXPECT_FALSE(fs::exists(dest()));
    EXPECT_FALSE(fs::exists(part()));
}

// A FIFO has size 0 like the empty file already at the destination: it is refused all the same,
// and the destination is left as it was.
TEST_F(CopyServiceTest, ASourceThatIsNotARegularFileIsRefusedBeforeTheSkipRule) {
#ifdef _WIN32
    GTEST_SKIP() << "POSIX only: a FIFO as the source";
#else
    ASSERT_EQ(::mkfifo(src().c_str(), 0600), 0);
    write_file(dest(), "");
    EXPECT_EQ(run(job("dest.mkv"), {.skip_existing = true}),
              Events{result(Outcome::failed, "Source is not a regular file: " + src().string())});
    EXPECT_TRUE(fs::is_regular_file(dest()));
    EXPECT_EQ(fs::file_size(dest()), 0u);
#endif
}

// An item whose folder cannot be made fails alone, with the system's text.
TEST_F(CopyServiceTest, UncreatableFolderIsTheItemsFailure) {
    write_file(src(), "abc");
    write_file(drive / "Movies", "not a folder");
    const ItemResult outcome = outcome_of(run(job("Movies/A/a.mkv")));
    EXPECT_EQ(outcome.outcome, Outcome::failed);
    EXPECT_NE(outcome.message.find((drive / "Movies").string()), std::string::npos) << outcome.message;
}

// A part file at the temporary name: kept only as far as it equals the source, never written
// through when it is no plain file of its own, never touched when another copy holds it. `kept` is
// what survives of it: the part is never cut below it, and is cut there before the copy has gone
// three chunks further (the copy runs at most two chunks ahead of its reader).
TEST_F(CopyServiceTest, APartFileIsKeptOnlyAsFarAsItEqualsTheSource) {
    constexpr std::int64_t size = 12 * MiB;
    const std::string content = pattern(size);
    const fs::path outside = dir.path() / "outside.mkv";
    std::optional<int> held;  // a lock another copy holds on the part
    const auto with_byte = [&](std::string text, std::int64_t at) {
        text[static_cast<std::size_t>(at)] ^= 0x5a;
        return text;
    };
    const auto prefix = [&](std::int64_t n) { return content.substr(0, static_cast<std::size_t>(n)); };
    struct Case {
        const char* name;
        std::function<void()> plant;
        std::int64_t kept;
        bool verify = false;
        std::string error = {};  // empty: copied
    };
    const std::vector<Case> cases{
        {"a good prefix", [&] { write_file(part(), prefix(6 * MiB + 5)); }, 6 * MiB + 5},
        {"a good prefix, read back", [&] { write_file(part(), prefix(6 * MiB + 5)); }, 6 * MiB + 5, true},
        {"a good prefix shorter than a chunk", [&] { write_file(part(), prefix(1000)); }, 1000},
        {"the first byte changed", [&] { write_file(part(), with_byte(prefix(5 * MiB), 0)); }, 0},
        {"a byte changed mid-file, read back", [&] { write_file(part(), with_byte(prefix(9 * MiB), 4 * MiB + 9)); },
         4 * MiB + 9, true},
        {"garbage ending in the source's true last MiB",
         [&] { write_file(part(), std::string(10 * MiB, 'g') + content.substr(10 * MiB, MiB)); }, 0},
        {"a prefix of another version of the file",
         [&] { write_file(part(), prefix(2 * MiB + 3) + std::string(4 * MiB, 'v')); }, 2 * MiB + 3},
        {"as long as the source", [&] { write_file(part(), content); }, 0},
        {"a hard link to a file outside",
         [&] {
             SKIP_ON_WINDOWS("hard links, which mingw's library does not make");
             write_file(outside, prefix(3 * MiB));
             fs::create_hard_link(outside, part());
         },
         0},
#ifndef _WIN32
        {"a FIFO", [&] { ASSERT_EQ(::mkfifo(part().c_str(), 0600), 0); }, 0},
        {"held by another copy",
         [&] {
             write_file(part(), prefix(3 * MiB));
             held = ::open(part().c_str(), O_RDWR);
             ASSERT_EQ(::flock(*held, LOCK_EX | LOCK_NB), 0);
         },
         3 * MiB, false, "Another copy is writing " + job("dest.mkv").dest},
#endif
    };
    write_file(src(), content);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(drive);
        fs::remove(outside);
        fs::create_directories(drive);
        c.plant();
        if (testing::Test::IsSkipped()) return;
        std::int64_t smallest = std::numeric_limits<std::int64_t>::max();
        const Events events = run(job("dest.mkv"), {.verify = c.verify}, [&](const ItemFeed::Event&) {
            std::error_code ec;
            const auto there = fs::file_size(part(), ec);
            if (!ec) smallest = std::min(smallest, static_cast<std::int64_t>(there));
        });
        if (!c.error.empty()) {
            EXPECT_EQ(events, Events{result(Outcome::failed, c.error)});
            EXPECT_TRUE(read_file(part()) == prefix(c.kept));
            EXPECT_FALSE(fs::exists(dest()));
            if (held) ::close(*std::exchange(held, std::nullopt));
            continue;
        }
        ASSERT_GE(events.size(), 2u);
        // Nothing is claimed before it is shown to be right: the first report is one chunk.
        EXPECT_EQ(events.front(), ItemFeed::Event(progress(MiB, size)));
        EXPECT_EQ(outcome_of(events), result(Outcome::copied));
        EXPECT_EQ(std::count(events.begin(), events.end(), ItemFeed::Event(Verifying{})), c.verify ? 1 : 0);
        EXPECT_GE(smallest, c.kept);
        EXPECT_LE(smallest, c.kept + 3 * MiB);
        EXPECT_TRUE(read_file(dest()) == content);
        EXPECT_FALSE(fs::exists(part()));
        if (fs::exists(outside)) {
            EXPECT_TRUE(read_file(outside) == prefix(3 * MiB));
        }
    }
}

// Two copies of one file at once: the second is refused and leaves the first's part file alone;
// the first ends whole.
TEST_F(CopyServiceTest, ASecondCopyOfTheSameFileLeavesTheFirstAlone) {
    const std::string content = pattern(8 * MiB);
    write_file(src(), content);
    write_file(dir.path() / "other.mkv", pattern(3 * MiB));
    Events second;
    std::uintmax_t part_before = 0, part_after = 0;
    const Events first = run(job("Film/dest.mkv"), {}, [&](const ItemFeed::Event& event) {
        if (!second.empty() || !std::holds_alternative<CopyProgress>(event)) return;
        part_before = fs::file_size(drive / "Film" / "dest.mkv.wayfold-part");
        second = run(job("Film/dest.mkv", dir.path() / "other.mkv"));
        std::error_code ec;
        part_after = fs::file_size(drive / "Film" / "dest.mkv.wayfold-part", ec);
    });
    EXPECT_EQ(second, Events{result(Outcome::failed, "Another copy is writing " + job("Film/dest.mkv").dest)});
    EXPECT_GE(part_before, static_cast<std::uintmax_t>(MiB));
    EXPECT_GE(part_after, part_before);
    EXPECT_EQ(outcome_of(first), result(Outcome::copied));
    EXPECT_TRUE(read_file(drive / "Film" / "dest.mkv") == content);
    EXPECT_FALSE(fs::exists(drive / "Film" / "dest.mkv.wayfold-part"));
}

// A name that ends like a part file would be taken for another's unfinished copy: it is refused
// before anything is made, in any case of the suffix.
TEST_F(CopyServiceTest, ANameEndingLikeAPartFileIsRefused) {
    write_file(src(), pattern(MiB));
    for (const char* name : {"x.mkv.wayfold-part", "x.mkv.WAYFOLD-Part", ".wayfold-part"}) {
        SCOPED_TRACE(name);
        const CopyJob refused = job(std::string("Film/") + name);
        EXPECT_EQ(run(refused), Events{result(Outcome::failed,
                                              "The name ends in \".wayfold-part\", which is kept for "
                                              "unfinished copies: " +
                                                  refused.dest)});
        EXPECT_FALSE(fs::exists(drive));
    }
    EXPECT_EQ(outcome_of(run(job("Film/x.mkv.wayfold-parts"))), result(Outcome::copied));
}

// "now" stops the copy between two chunks and removes what it wrote; "after_current" lets it end.
TEST_F(CopyServiceTest, StopNowRemovesTheUnfinishedCopyAfterCurrentLetsItEnd) {
    const std::string content = pattern(8 * MiB);
    write_file(src(), content);
    for (const auto when : {BatchStop::When::now, BatchStop::When::after_current}) {
        SCOPED_TRACE(static_cast<int>(when));
        fs::remove_all(drive);
        const auto stop = std::make_shared<BatchStop>();
        const Events events = run(job("dest.mkv"), {.stop = stop}, [&](const ItemFeed::Event& event) {
            if (std::holds_alternative<CopyProgress>(event)) stop->request(when);
        });
        const bool now = when == BatchStop::When::now;
        EXPECT_EQ(outcome_of(events),
                  now ? result(Outcome::stopped, "Stopped: the unfinished copy was removed") : result(Outcome::copied));
        EXPECT_EQ(fs::exists(dest()), !now);
        EXPECT_FALSE(fs::exists(part()));
    }
}

// A stop leaves none of the folders it made for the copy, and only those: a folder there before
// stays, though empty, and so does the drive folder itself.
TEST_F(CopyServiceTest, AStopRemovesTheEmptyFoldersTheCopyMade) {
    write_file(src(), pattern(8 * MiB));
    struct Case {
        const char* name;
        std::vector<fs::path> there_before;  // empty folders made before the copy
        std::vector<fs::path> stay, go;
    };
    const fs::path show = drive / "Show";
    const fs::path season = show / "Season 01";
    const Case cases[] = {
        {"all made", {}, {drive}, {show}},
        {"the show there before", {show}, {show}, {season}},
        {"every folder there before", {season}, {season}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(drive);
        fs::create_directories(drive);
        for (const fs::path& folder : c.there_before) fs::create_directories(folder);
        const auto stop = std::make_shared<BatchStop>();
        const Events events = run(job("Show/Season 01/e1.mkv"), {.stop = stop}, [&](const ItemFeed::Event& event) {
            if (std::holds_alternative<CopyProgress>(event)) stop->request(BatchStop::When::now);
        });
        EXPECT_EQ(outcome_of(events).outcome, Outcome::stopped);
        for (const fs::path& folder : c.stay) EXPECT_TRUE(fs::is_directory(folder)) << folder;
        for (const fs::path& folder : c.go) EXPECT_FALSE(fs::exists(folder)) << folder;
    }
}

// A stop that comes once the video is in place, while its subtitles wait: the video stays, and the
// message says so. (The stop is asked for as the read-back begins: the copy is whole by then.)
TEST_F(CopyServiceTest, AStopWhileSubtitlesWaitSaysTheVideoStayed) {
    const std::string content = pattern(3 * MiB);
    write_file(src(), content);
    write_file(dir.path() / "src.en.srt", "1\n00:00:01,000 --> 00:00:02,000\nHello\n");
    const auto stop = std::make_shared<BatchStop>();
    const Events events =
        run(job("dest.mkv"), {.verify = true, .copy_subtitles = true, .stop = stop}, [&](const ItemFeed::Event& event) {
            if (std::holds_alternative<Verifying>(event)) stop->request(BatchStop::When::now);
        });
    EXPECT_EQ(outcome_of(events),
              result(Outcome::stopped, "Stopped: the video is on the drive; its subtitles were not all copied"));
    EXPECT_TRUE(read_file(dest()) == content);
    EXPECT_FALSE(fs::exists(drive / "dest.en.srt"));
    EXPECT_FALSE(fs::exists(drive / "dest.en.srt.wayfold-part"));
}

// Each copy in flight is listed with its bytes, watched or not, until it ends.
TEST_F(CopyServiceTest, ACopyIsListedAsInFlightUntilItEnds) {
    write_file(src(), pattern(4 * MiB));
    const auto activity = std::make_shared<CopyActivity>();
    std::vector<CopyInFlight> seen;
    run(job("Film/dest.mkv"), {.activity = activity}, [&](const ItemFeed::Event& event) {
        if (seen.empty() && std::holds_alternative<CopyProgress>(event)) seen = activity->list();
    });
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].id, "movie-1");
    EXPECT_EQ(seen[0].label, "Film");
    EXPECT_EQ(seen[0].dest_path, (drive / "Film/dest.mkv").string());
    EXPECT_GE(seen[0].copied_bytes, MiB);
    EXPECT_EQ(seen[0].total_bytes, 4 * MiB);
    EXPECT_TRUE(activity->list().empty());
}

// A destination folder removed since the batch began means its drive has gone: nothing is made.
TEST_F(CopyServiceTest, ADestinationFolderGoneSinceTheBatchBeganIsADriveGone) {
    write_file(src(), "abc");
    fs::create_directories(drive);
    const auto drives = std::make_shared<const DriveWatch>(std::vector<std::string>{drive.string()});
    EXPECT_EQ(outcome_of(run(job("Film/a.mkv"), {.drives = drives})), result(Outcome::copied));
    fs::remove_all(drive);
    EXPECT_EQ(run(job("Film/a.mkv"), {.drives = drives}),
              Events{result(Outcome::drive_gone, "The drive that held " + drive.string() + " is no longer there")});
    EXPECT_FALSE(fs::exists(drive));
}

// A reader that falls behind holds the copy back: while it has read only the first report, the
// worker has written at most two chunks more. The reader then catches up and nothing is lost.
TEST_F(CopyServiceTest, CopyStaysWithinTwoChunksOfItsReader) {
    const std::string content = pattern(8 * MiB);
    write_file(src(), content);
    std::uintmax_t written_at_first_report = 0;
    const Events events = run(job("dest.mkv"), {}, [&](const ItemFeed::Event& event) {
        if (!std::holds_alternative<CopyProgress>(event) || written_at_first_report) return;
        // A reader busy elsewhere: an unbounded copy would run on to the end meanwhile.
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        written_at_first_report = fs::file_size(part());
    });
    EXPECT_LE(written_at_first_report, static_cast<std::uintmax_t>(3 * MiB));
    ASSERT_EQ(events.size(), 9u);
    EXPECT_EQ(events[7], ItemFeed::Event(progress(8 * MiB, 8 * MiB)));
    EXPECT_TRUE(read_file(dest()) == content);
}

// A watcher that leaves after one report (a client gone): the copy neither waits for it nor
// stops, and the loop's work ends only once the file is whole under its final name.
TEST_F(CopyServiceTest, WatcherThatLeavesDoesNotHoldTheCopyBack) {
    const std::string content = pattern(6 * MiB);
    write_file(src(), content);
    asio::io_context loop;
    asio::co_spawn(
        loop,
        [&]() -> asio::awaitable<void> {
            ItemFeed feed = copy_item(job("dest.mkv"), {loop.get_executor(), pool().get_executor()});
            co_await feed.next();
        },
        asio::detached);
    loop.run();
    EXPECT_TRUE(read_file(dest()) == content);
    EXPECT_FALSE(fs::exists(part()));
}

// The process stops while a watcher holds its feed but no longer reads: the copy is not kept
// waiting for room, stops, and keeps its unfinished file under the part name for a resume.
TEST_F(CopyServiceTest, ShutdownDuringACopyNobodyReadsKeepsThePartFile) {
    write_file(src(), pattern(8 * MiB));
    const auto shutdown = std::make_shared<wayfold::Shutdown>();
    asio::io_context loop;
    ItemFeed feed =
        copy_item(job("dest.mkv"), {loop.get_executor(), pool().get_executor(), false, false, false, shutdown});
    asio::co_spawn(
        loop,
        [&]() -> asio::awaitable<void> {
            co_await feed.next();
            // Let the worker fill the channel before the stop comes.
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            shutdown->request();
        },
        asio::detached);
    loop.run();
    EXPECT_TRUE(shutdown->idle());
    EXPECT_FALSE(fs::exists(dest()));
    ASSERT_TRUE(fs::exists(part()));
    EXPECT_GT(fs::file_size(part()), 0u);
    EXPECT_LT(fs::file_size(part()), 8 * MiB);
}

// Where the kernel will not copy between two files (another file system; files without a size,
// as in /proc), plain reads and writes carry the copy.
TEST_F(CopyServiceTest, CopiesWhereTheKernelPathIsRefused) {
    SKIP_ON_WINDOWS("/proc and /dev/shm");
    const std::string version = read_file("/proc/version");
    ASSERT_FALSE(version.empty());
    EXPECT_EQ(run(job("version", "/proc/version")),
              (Events{progress(static_cast<std::int64_t>(version.size()), 0), result(Outcome::copied)}));
    EXPECT_EQ(read_file(drive / "version"), version);

    std::error_code ec;
    if (!fs::is_directory("/dev/shm", ec)) return;
    const fs::path shm = fs::path("/dev/shm") / dir.path().filename();
    const std::string content = pattern(2 * MiB + 3);
    write_file(src(), content);
    CopyJob to_shm = job("b.mkv");
    to_shm.dest_dir = shm.string();
    const bool copied = outcome_of(run(to_shm)) == result(Outcome::copied);
    const std::string arrived = read_file(shm / "b.mkv");
    fs::remove_all(shm, ec);
    EXPECT_TRUE(copied);
    EXPECT_TRUE(arrived == content);
}

// A drive pulled while its copy is read back: the read-back fails because the drive went, which is
// the drive's going (the batch stops there), not a failure of this item alone.
TEST_F(CopyServiceDriveTest, ADrivePulledDuringTheReadBackIsADriveGone) {
#ifndef _WIN32
    write_file(src(), pattern(8 * MiB));
    for (const bool keep_mount_point : {true, false}) {
        SCOPED_TRACE(keep_mount_point);
        mount_tmpfs(drive, "32m");
        const auto drives = std::make_shared<const DriveWatch>(std::vector<std::string>{drive.string()});
        const Events events =
            run(job("dest.mkv"), {.verify = true, .drives = drives}, [&](const ItemFeed::Event& event) {
                // The read-back waits until this report is taken and one more has room: the drive goes
                // before it begins.
                if (event == ItemFeed::Event(progress(7 * MiB, 8 * MiB))) pull_drive(drive, keep_mount_point);
            });
        EXPECT_EQ(std::count(events.begin(), events.end(), ItemFeed::Event(Verifying{})), 1);
        EXPECT_EQ(outcome_of(events),
                  result(Outcome::drive_gone, "The drive that held " + drive.string() + " is no longer there"));
        EXPECT_EQ(fs::exists(drive), keep_mount_point);
        if (keep_mount_point) {
            EXPECT_TRUE(fs::is_empty(drive));
        }
        fs::remove_all(drive);
    }
#endif
}

}  // namespace
