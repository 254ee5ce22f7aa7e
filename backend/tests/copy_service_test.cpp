// copy_file_with_progress on real files: chunking and progress, the skip rule, the failures that
// become results and the one that does not.
#include "services/copy_service.hpp"
#include "temp_dir.hpp"

#include <boost/asio.hpp>
#include <gtest/gtest.h>

#include <fstream>
#include <thread>
#include <unistd.h>

using namespace wayfold::services;
namespace asio = boost::asio;
namespace fs = std::filesystem;

namespace {

constexpr std::int64_t MiB = 1048576;
using Calls = std::vector<std::pair<std::int64_t, std::int64_t>>;

// Every byte depends on its offset and its chunk, so a lost, doubled or reordered chunk shows.
std::string pattern(std::int64_t size) {
    std::string content(static_cast<std::size_t>(size), '\0');
    for (std::int64_t i = 0; i < size; ++i) content[i] = static_cast<char>(i * 7 + i / MiB);
    return content;
}

void write_file(const fs::path& path, const std::string& content) { std::ofstream(path, std::ios::binary) << content; }

std::string read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

void refuse(std::int64_t, std::int64_t) { throw std::runtime_error("relay closed"); }

class CopyServiceTest : public ::testing::Test {
protected:
    // One copy on an event loop of its own, the file work on a pool, as the server runs it.
    CopyResult copy(const fs::path& src, const fs::path& dest, bool skip_existing = false,
                    ProgressCallback on_progress = {}) {
        if (!on_progress)
            on_progress = [this](std::int64_t copied, std::int64_t total) {
                calls.emplace_back(copied, total);
                callback_thread = std::this_thread::get_id();
            };
        asio::io_context loop;
        std::optional<CopyResult> result;
        std::exception_ptr failure;
        asio::co_spawn(
            loop, copy_file_with_progress(pool.get_executor(), src.string(), dest.string(), on_progress, skip_existing),
            [&](std::exception_ptr e, CopyResult r) {
                failure = e;
                result = std::move(r);
            });
        loop.run();
        if (failure) std::rethrow_exception(failure);
        return *result;
    }

    TempDir dir;
    asio::thread_pool pool{2};
    Calls calls;
    std::thread::id callback_thread;
};

TEST_F(CopyServiceTest, CopiesInChunksWithOneCallPerChunk) {
    struct Case {
        std::int64_t size;
        Calls calls;
    };
    const Case cases[] = {
        {0, {}},
        {MiB, {{MiB, MiB}}},
        {5 * MiB / 2, {{MiB, 5 * MiB / 2}, {2 * MiB, 5 * MiB / 2}, {5 * MiB / 2, 5 * MiB / 2}}},
        {3 * MiB, {{MiB, 3 * MiB}, {2 * MiB, 3 * MiB}, {3 * MiB, 3 * MiB}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        calls.clear();
        const std::string content = pattern(c.size);
        write_file(dir.path() / "src.mkv", content);
        const CopyResult result = copy(dir.path() / "src.mkv", dir.path() / "dest.mkv");
        EXPECT_TRUE(result.success);
        EXPECT_FALSE(result.skipped);
        EXPECT_EQ(result.error, "");
        EXPECT_EQ(calls, c.calls);
        EXPECT_TRUE(read_file(dir.path() / "dest.mkv") == content);
        // The progress reports come back to the loop, whatever thread moved the bytes.
        if (!c.calls.empty()) {
            EXPECT_EQ(callback_thread, std::this_thread::get_id());
        }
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
        calls.clear();
        const std::string old(static_cast<std::size_t>(c.dest_size), 'x');
        write_file(dir.path() / "dest.mkv", old);
        const CopyResult result = copy(dir.path() / "src.mkv", dir.path() / "dest.mkv", c.skip_existing);
        EXPECT_TRUE(result.success);
        EXPECT_EQ(result.skipped, c.skipped);
        EXPECT_EQ(calls.size(), c.skipped ? 0u : 1u);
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
    write_file(dir.path() / "src.mkv", pattern(MiB));
    const CopyResult result = copy(dir.path() / "src.mkv", "/dev/full");
    EXPECT_FALSE(result.success);
    EXPECT_EQ(result.error, "No space left on device (os error 28): /dev/full");
    EXPECT_TRUE(calls.empty());
}

TEST_F(CopyServiceTest, UnreadableSourceLeavesTheDestinationAlone) {
    fs::create_directory(dir.path() / "folder.mkv");
    const CopyResult result = copy(dir.path() / "folder.mkv", dir.path() / "dest.mkv");
    EXPECT_FALSE(result.success);
    EXPECT_EQ(result.error, "Is a directory (os error 21): " + (dir.path() / "folder.mkv").string());
    EXPECT_FALSE(fs::exists(dir.path() / "dest.mkv"));
}

TEST_F(CopyServiceTest, FailingCallbackFailsTheCopyAndKeepsThePartialFile) {
    write_file(dir.path() / "src.mkv", pattern(4 * MiB));
    const CopyResult result = copy(dir.path() / "src.mkv", dir.path() / "dest.mkv", false, refuse);
    EXPECT_FALSE(result.success);
    EXPECT_EQ(result.error, "relay closed");
    // The copy runs at most one chunk ahead of its reports.
    const auto size = fs::file_size(dir.path() / "dest.mkv");
    EXPECT_GE(size, static_cast<std::uintmax_t>(MiB));
    EXPECT_LE(size, static_cast<std::uintmax_t>(2 * MiB));
}

TEST_F(CopyServiceTest, UncreatableFolderFailsTheOperationItself) {
    write_file(dir.path() / "src.mkv", "abc");
    write_file(dir.path() / "drive", "not a folder");
    EXPECT_THROW(copy(dir.path() / "src.mkv", dir.path() / "drive" / "Movies" / "a.mkv"), fs::filesystem_error);
}

// Where the kernel will not copy between two files (another file system; files without a size,
// as in /proc), plain reads and writes carry the copy.
TEST_F(CopyServiceTest, CopiesWhereTheKernelPathIsRefused) {
    const std::string version = read_file("/proc/version");
    ASSERT_FALSE(version.empty());
    const CopyResult result = copy("/proc/version", dir.path() / "version");
    EXPECT_TRUE(result.success);
    EXPECT_EQ(read_file(dir.path() / "version"), version);
    EXPECT_EQ(calls, (Calls{{static_cast<std::int64_t>(version.size()), 0}}));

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
