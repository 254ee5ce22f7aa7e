// copy_file_with_progress on real files: chunking and progress, the skip rule, the failures that
// become results and the one that does not, and a reader that falls behind, leaves or outlasts the process.
#include "posix_only.hpp"
#include "services/copy_service.hpp"
#include "temp_dir.hpp"

#include <boost/asio.hpp>
#include <gtest/gtest.h>

#include <fstream>
#include <sys/stat.h>
#include <thread>
#ifndef _WIN32
#include <unistd.h>
#endif

using namespace wayfold::services;
namespace asio = boost::asio;
namespace fs = std::filesystem;

namespace {

constexpr std::int64_t MiB = 1048576;
using Reports = std::vector<CopyProgress>;

// Every byte depends on its offset and its chunk, so a lost, doubled or reordered chunk shows.
std::string pattern(std::int64_t size) {
    std::string content(static_cast<std::size_t>(size), '\0');
    for (std::int64_t i = 0; i < size; ++i) content[i] = static_cast<char>(i * 7 + i / MiB);
    return content;
}

class CopyServiceTest : public ::testing::Test {
protected:
    // One copy on an event loop of its own, the file work on a pool, as the server runs it; every
    // report is read as it comes.
    CopyResult copy(const fs::path& src, const fs::path& dest, bool skip_existing = false) {
        asio::io_context loop;
        std::optional<CopyResult> result;
        std::exception_ptr failure;
        asio::co_spawn(
            loop,
            [&]() -> asio::awaitable<CopyResult> {
                CopyFeed feed = copy_file_with_progress(loop.get_executor(), pool.get_executor(), src.string(),
                                                        dest.string(), skip_existing);
                while (true) {
                    CopyFeed::Event event = co_await feed.next();
                    if (auto* outcome = std::get_if<CopyResult>(&event)) co_return std::move(*outcome);
                    reports.push_back(std::get<CopyProgress>(event));
                }
            },
            [&](std::exception_ptr e, CopyResult r) {
                failure = e;
                result = std::move(r);
            });
        loop.run();
        if (failure) std::rethrow_exception(failure);
        return *result;
    }

    std::string src() const { return (dir.path() / "src.mkv").string(); }
    std::string dest() const { return (dir.path() / "dest.mkv").string(); }

    TempDir dir;
    asio::thread_pool pool{2};
    Reports reports;
};

TEST_F(CopyServiceTest, CopiesInChunksWithOneCallPerChunk) {
    struct Case {
        std::int64_t size;
        Reports reports;
    };
    const Case cases[] = {
        {0, {}},
        {MiB, {{MiB, MiB}}},
        {5 * MiB / 2, {{MiB, 5 * MiB / 2}, {2 * MiB, 5 * MiB / 2}, {5 * MiB / 2, 5 * MiB / 2}}},
        {3 * MiB, {{MiB, 3 * MiB}, {2 * MiB, 3 * MiB}, {3 * MiB, 3 * MiB}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        reports.clear();
        const std::string content = pattern(c.size);
        write_file(dir.path() / "src.mkv", content);
        const CopyResult result = copy(dir.path() / "src.mkv", dir.path() / "dest.mkv");
        EXPECT_TRUE(result.success);
        EXPECT_FALSE(result.skipped);
        EXPECT_EQ(result.error, "");
        EXPECT_EQ(reports, c.reports);
        EXPECT_TRUE(read_file(dir.path() / "dest.mkv") == content);
    }
}

TEST_F(CopyServiceTest, SkipsOnlyAnEqualSizeWhenAsked) {
    struct Case {
        bool skip_existing;
        std::int64_t dest_size;
        bool skipped;
    };
    const Case cases[] = {{true, MiB, true}, {true, MiB + 1, false}, {true, 0, false}, {false, MiB, false}};
    const std::string content = pattern(MiB);
    write_file(dir.path() / "src.mkv", content);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.skip_existing << " " << c.dest_size);
        reports.clear();
        const std::string old(static_cast<std::size_t>(c.dest_size), 'x');
        write_file(dir.path() / "dest.mkv", old);
        const CopyResult result = copy(dir.path() / "src.mkv", dir.path() / "dest.mkv", c.skip_existing);
        EXPECT_TRUE(result.success);
        EXPECT_EQ(result.skipped, c.skipped);
        EXPECT_EQ(reports.size(), c.skipped ? 0u : 1u);
        EXPECT_TRUE(read_file(dir.path() / "dest.mkv") == (c.skipped ? old : content));
    }
}

TEST_F(CopyServiceTest, CreatesMissingFolders) {
    write_file(dir.path() / "src.mkv", "abc");
    const fs::path dest = dir.path() / "Movies" / "Heat (1995)" / "Heat.mkv";
    EXPECT_TRUE(copy(dir.path() / "src.mkv", dest).success);
    EXPECT_EQ(read_file(dest), "abc");
}

TEST_F(CopyServiceTest, MissingSourceFailsAndCreatesNothing) {
    const fs::path src = dir.path() / "gone.mkv";
    const CopyResult result = copy(src, dir.path() / "new" / "gone.mkv");
    EXPECT_FALSE(result.success);
    EXPECT_EQ(result.error, "Source file not found: " + src.string());
    EXPECT_FALSE(fs::exists(dir.path() / "new"));
}

TEST_F(CopyServiceTest, NeverEmptiesTheSourceThroughAnotherName) {
    SKIP_ON_WINDOWS("symbolic links, which mingw's library does not make");
    const fs::path src = dir.path() / "movies" / "a.mkv";
    fs::create_directories(src.parent_path());
    const std::string content = pattern(MiB + 5);
    write_file(src, content);
    fs::create_hard_link(src, dir.path() / "hard.mkv");
    fs::create_directory_symlink(dir.path() / "movies", dir.path() / "linked");
    const fs::path same_file[] = {src, dir.path() / "movies" / ".." / "movies" / "a.mkv", dir.path() / "hard.mkv",
                                  dir.path() / "linked" / "a.mkv"};
    for (const fs::path& dest : same_file) {
        SCOPED_TRACE(dest);
        const CopyResult result = copy(src, dest);
        EXPECT_FALSE(result.success);
        EXPECT_EQ(result.error, "Source and destination are the same file: " + dest.string());
        EXPECT_TRUE(read_file(src) == content);
    }
}

TEST_F(CopyServiceTest, FullDriveIsAFailedResultWithTheSystemText) {
    SKIP_ON_WINDOWS("/dev/full");
    write_file(dir.path() / "src.mkv", pattern(MiB));
    const CopyResult result = copy(dir.path() / "src.mkv", "/dev/full");
    EXPECT_FALSE(result.success);
    EXPECT_EQ(result.error, "No space left on device (os error 28): /dev/full");
    EXPECT_TRUE(reports.empty());
}

TEST_F(CopyServiceTest, UnreadableSourceLeavesTheDestinationAlone) {
    fs::create_directory(dir.path() / "folder.mkv");
    const CopyResult result = copy(dir.path() / "folder.mkv", dir.path() / "dest.mkv");
    EXPECT_FALSE(result.success);
#ifdef _WIN32
    EXPECT_TRUE(result.error.ends_with(" (os error 336): " + (dir.path() / "folder.mkv").string())) << result.error;
#else
    EXPECT_EQ(result.error, "Is a directory (os error 21): " + (dir.path() / "folder.mkv").string());
#endif
    EXPECT_FALSE(fs::exists(dir.path() / "dest.mkv"));
}

// A FIFO has size 0 like the empty file already at the destination: it is refused all the same,
// and the destination is left as it was.
TEST_F(CopyServiceTest, ASourceThatIsNotARegularFileIsRefusedBeforeTheSkipRule) {
#ifdef _WIN32
    GTEST_SKIP() << "POSIX only: a FIFO as the source";
#else
    ASSERT_EQ(::mkfifo(src().c_str(), 0600), 0);
    write_file(dest(), "");
    const CopyResult result = copy(src(), dest(), true);
    EXPECT_FALSE(result.success);
    EXPECT_FALSE(result.skipped);
    EXPECT_EQ(result.error, "Source is not a regular file: " + src());
    EXPECT_TRUE(fs::is_regular_file(dest()));
    EXPECT_EQ(fs::file_size(dest()), 0u);
#endif
}

// A reader that falls behind holds the copy back: while it has read only the first report, the
// worker has written at most two chunks more. The reader then catches up and nothing is lost.
TEST_F(CopyServiceTest, CopyStaysWithinTwoChunksOfItsReader) {
    const std::string content = pattern(8 * MiB);
    write_file(dir.path() / "src.mkv", content);
    asio::io_context loop;
    std::uintmax_t written_at_first_report = 0;
    Reports seen;
    std::optional<CopyResult> result;
    asio::co_spawn(
        loop,
        [&]() -> asio::awaitable<void> {
            CopyFeed feed = copy_file_with_progress(loop.get_executor(), pool.get_executor(), src(), dest());
            while (!result) {
                CopyFeed::Event event = co_await feed.next();
                if (auto* outcome = std::get_if<CopyResult>(&event)) {
                    result = *outcome;
                } else {
                    seen.push_back(std::get<CopyProgress>(event));
                    if (seen.size() != 1) continue;
                    // A reader busy elsewhere: an unbounded copy would run on to the end meanwhile.
                    std::this_thread::sleep_for(std::chrono::milliseconds(200));
                    written_at_first_report = fs::file_size(dir.path() / "dest.mkv");
                }
            }
        },
        asio::detached);
    loop.run();
    EXPECT_LE(written_at_first_report, static_cast<std::uintmax_t>(3 * MiB));
    ASSERT_TRUE(result);
    EXPECT_TRUE(result->success);
    ASSERT_EQ(seen.size(), 8u);
    EXPECT_EQ(seen.back(), (CopyProgress{8 * MiB, 8 * MiB}));
    EXPECT_TRUE(read_file(dir.path() / "dest.mkv") == content);
}

// A watcher that leaves after one report (a client gone): the copy neither waits for it nor
// stops, and the loop's work ends only once the file is whole.
TEST_F(CopyServiceTest, WatcherThatLeavesDoesNotHoldTheCopyBack) {
    const std::string content = pattern(6 * MiB);
    write_file(dir.path() / "src.mkv", content);
    asio::io_context loop;
    asio::co_spawn(
        loop,
        [&]() -> asio::awaitable<void> {
            CopyFeed feed = copy_file_with_progress(loop.get_executor(), pool.get_executor(), src(), dest());
            co_await feed.next();
        },
        asio::detached);
    loop.run();
    EXPECT_TRUE(read_file(dir.path() / "dest.mkv") == content);
}

// The process stops while a watcher holds its feed but no longer reads: the copy is not kept
// waiting for room, stops, and removes its unfinished destination.
TEST_F(CopyServiceTest, StopDuringACopyNobodyReadsRemovesTheDestination) {
    write_file(dir.path() / "src.mkv", pattern(8 * MiB));
    const auto shutdown = std::make_shared<wayfold::Shutdown>();
    asio::io_context loop;
    CopyFeed feed = copy_file_with_progress(loop.get_executor(), pool.get_executor(), src(), dest(), false, shutdown);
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
    EXPECT_FALSE(fs::exists(dir.path() / "dest.mkv"));
}

TEST_F(CopyServiceTest, UncreatableFolderFailsTheOperationItself) {
    write_file(dir.path() / "src.mkv", "abc");
    write_file(dir.path() / "drive", "not a folder");
    EXPECT_THROW(copy(dir.path() / "src.mkv", dir.path() / "drive" / "Movies" / "a.mkv"), fs::filesystem_error);
}

// Where the kernel will not copy between two files (another file system; files without a size,
// as in /proc), plain reads and writes carry the copy.
TEST_F(CopyServiceTest, CopiesWhereTheKernelPathIsRefused) {
    SKIP_ON_WINDOWS("/proc and /dev/shm");
    const std::string version = read_file("/proc/version");
    ASSERT_FALSE(version.empty());
    const CopyResult result = copy("/proc/version", dir.path() / "version");
    EXPECT_TRUE(result.success);
    EXPECT_EQ(read_file(dir.path() / "version"), version);
    EXPECT_EQ(reports, (Reports{{static_cast<std::int64_t>(version.size()), 0}}));

    std::error_code ec;
    if (!fs::is_directory("/dev/shm", ec)) return;
    const fs::path shm_dest = fs::path("/dev/shm") / dir.path().filename() / "b.mkv";
    const std::string content = pattern(2 * MiB + 3);
    write_file(dir.path() / "b.mkv", content);
    const bool copied = copy(dir.path() / "b.mkv", shm_dest).success;
    const std::string arrived = read_file(shm_dest);
    fs::remove_all(shm_dest.parent_path(), ec);
    EXPECT_TRUE(copied);
    EXPECT_TRUE(arrived == content);
}

}  // namespace
