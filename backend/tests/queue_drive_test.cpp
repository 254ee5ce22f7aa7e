// The copy queue of the real backend executable on real drives (a tmpfs, FAT32 through FUSE) that
// fill up, are pulled mid-batch, or are paused like a slow drive while a stop, a departing client
// or a kill comes: every event, and what is left on the drive and around it.
#include <gtest/gtest.h>

#ifdef _WIN32
TEST(QueueDrives, PosixOnly) { GTEST_SKIP() << "POSIX mounts and signals"; }
#else
#include "backend_process.hpp"
#include "real_drives.hpp"
#include "stream_client.hpp"
#include "temp_dir.hpp"
#include "test_server.hpp"

#include <boost/json.hpp>
#include <sys/stat.h>

namespace bj = boost::json;
namespace fs = std::filesystem;

namespace {

constexpr std::size_t ONE_MIB = 1048576;

std::string pattern(std::size_t size, char seed) {
    std::string content(size, '\0');
    for (std::size_t i = 0; i < size; ++i) content[i] = static_cast<char>(i * 13 + i / ONE_MIB + seed);
    return content;
}

bj::object drive_item(std::string id, const fs::path& src, const fs::path& dest_dir, std::string relative) {
    return {{"id", id},
            {"label", "Label " + id},
            {"src_path", src.string()},
            {"dest_dir", dest_dir.string()},
            {"relative_path", std::move(relative)}};
}

std::string batch(bj::array items) {
    return bj::serialize(bj::object{{"items", std::move(items)}, {"skip_existing", false}});
}

// The events of a stream without its progress, which comes at the copy's pace.
std::string without_progress(const std::string& body) {
    std::string kept;
    for (std::size_t at = 0; at < body.size();) {
        const std::size_t end = body.find("\n\n", at) + 2;
        const std::string piece = body.substr(at, end - at);
        if (piece.find(R"("type": "progress")") == std::string::npos) kept += piece;
        at = end;
    }
    return kept;
}

std::string error_event(const std::string& id, const std::string& message) {
    return event(R"({"type": "error", "id": ")" + id + R"(", "message": )" + bj::serialize(bj::string(message)) + "}");
}
std::string start_event(const std::string& id) {
    return event(R"({"type": "start", "id": ")" + id + R"(", "label": "Label )" + id + R"("})");
}
std::string done_event(const std::string& id) { return event(R"({"type": "done", "id": ")" + id + R"("})"); }
std::string complete_event(const std::string& stopped = {}) {
    if (stopped.empty()) return event(R"({"type": "complete"})");
    return event(R"({"type": "complete", "stopped": )" + bj::serialize(bj::string(stopped)) + "}");
}

std::vector<std::string> names_in(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

bj::array copies_in_flight(unsigned short port) {
    return bj::parse(http_get(port, "/api/queue/activity").body()).at("copying").as_array();
}

// Waits until nothing is being written; false if that takes implausibly long (a hang, not a speed).
bool wait_until_idle(unsigned short port) {
    for (int i = 0; i < 6000; ++i) {
        if (copies_in_flight(port).empty()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

class QueueDriveTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (auto why = enter_private_mounts()) GTEST_SKIP() << *why;
        if (auto why = fat_drive_missing()) GTEST_SKIP() << *why;
        fs::create_directories(local);
    }
    // A backend of its own for each case, in a folder of its own.
    std::unique_ptr<BackendProcess> start_backend(const std::string& name) {
        fs::create_directories(dir.path() / name);
        return std::make_unique<BackendProcess>(dir.path() / name);
    }

    TempDir dir;
    fs::path local = dir.path() / "local";
};

// A drive pulled mid-batch, by its item's own copy or before its item: with the mount point left
// behind (now an empty folder of the system disk) or removed, the item fails, nothing is written
// outside the drive, no later item starts, and "complete" says why.
TEST_F(QueueDriveTest, ADriveThatGoesAwayEndsTheBatchWithoutWritingElsewhere) {
    struct Case {
        const char* name;
        bool during_its_copy;
        bool keep_mount_point;
    };
    const Case cases[] = {
        {"pulled during its copy, mount point kept", true, true},
        {"pulled during its copy, mount point removed", true, false},
        {"pulled before its item, mount point kept", false, true},
        {"pulled before its item, mount point removed", false, false},
    };
    const std::string content = pattern(8 * ONE_MIB, 1);
    write_file(local / "a.mkv", content);
    write_file(local / "b.mkv", "second");
    for (std::size_t index = 0; index < std::size(cases); ++index) {
        const Case& c = cases[index];
        SCOPED_TRACE(c.name);
        const fs::path root = dir.path() / ("case-" + std::to_string(index));
        FatDrive slow(root / "slow.img", root / "slow", 64);
        const fs::path pulled = c.during_its_copy ? root / "slow" : root / "pulled";
        if (!c.during_its_copy) {
            mount_tmpfs(pulled, "16m");
            fs::create_directories(pulled / "Movies");
        }
        auto backend = start_backend("backend-" + std::to_string(index));
        StreamClient client(backend->port(),
                            batch({drive_item("movie-1", local / "a.mkv", root / "slow" / "Movies", "a.mkv"),
                                   drive_item("movie-2", local / "b.mkv", pulled / "Movies", "b.mkv"),
                                   drive_item("movie-3", local / "b.mkv", pulled / "Movies", "c.mkv")}));
        ASSERT_TRUE(client.read_until(R"("type": "progress")"));
        slow.pause();
        pull_drive(pulled, c.keep_mount_point);
        slow.resume();
        client.read_to_end();

        const std::string gone = "The drive that held " + (pulled / "Movies").string() + " is no longer there";
        const std::string expected = c.during_its_copy
                                         ? start_event("movie-1") + error_event("movie-1", gone) + complete_event(gone)
                                         : start_event("movie-1") + done_event("movie-1") + start_event("movie-2") +
                                               error_event("movie-2", gone) + complete_event(gone);
        const auto received = client.parse();
        EXPECT_TRUE(received.complete);
        EXPECT_EQ(without_progress(received.body), expected);
        // Nothing was made where the drive was: the folder left behind stays empty.
        EXPECT_EQ(fs::exists(pulled), c.keep_mount_point);
        if (c.keep_mount_point) {
            EXPECT_EQ(names_in(pulled), std::vector<std::string>{});
        }
        if (!c.during_its_copy) {
            EXPECT_TRUE(read_file(root / "slow" / "Movies" / "a.mkv") == content);
        }
    }
}

// "now" stops the copy between two chunks and removes it; "after_current" lets it end; either way
// no later item starts and "complete" says so. A client that leaves is not a stop: the file under
// way is written to its end unwatched. Meanwhile the copy is listed as in flight.
TEST_F(QueueDriveTest, StopsOnRequestAndOutlivesADepartedClient) {
    struct Case {
        const char* name;
        const char* when;  // nullptr: no stop asked for
        bool client_leaves;
        bool file_whole;
        std::string events;  // progress left out; when the client stays
    };
    const std::string stopped = "Stopped on request";
    const Case cases[] = {
        {"now, watched", "now", false, false,
         start_event("movie-1") + error_event("movie-1", "Stopped: the unfinished copy was removed") +
             complete_event(stopped)},
        {"after the current item, watched", "after_current", false, true,
         start_event("movie-1") + done_event("movie-1") + complete_event(stopped)},
        {"now, client gone", "now", true, false, {}},
        {"after the current item, client gone", "after_current", true, true, {}},
        {"no stop, client gone", nullptr, true, true, {}},
    };
    const std::string content = pattern(8 * ONE_MIB, 2);
    write_file(local / "a.mkv", content);
    write_file(local / "b.mkv", "next");
    for (std::size_t index = 0; index < std::size(cases); ++index) {
        const Case& c = cases[index];
        SCOPED_TRACE(c.name);
        const fs::path root = dir.path() / ("case-" + std::to_string(index));
        FatDrive drive(root / "fat.img", root / "drive", 64);
        auto backend = start_backend("backend-" + std::to_string(index));
        const unsigned short port = backend->port();
        StreamClient client(port, batch({drive_item("movie-1", local / "a.mkv", root / "drive", "A/a.mkv"),
                                         drive_item("movie-2", local / "b.mkv", root / "drive", "B/b.mkv")}));
        ASSERT_TRUE(client.read_until(R"("type": "progress")"));
        drive.pause();
        if (c.client_leaves) {
            client.stop_sending();
            // A round trip through the server's loop: by its end the loop has seen the client leave.
            ASSERT_EQ(http_get(port, "/api/health").result_int(), 200);
        }
        if (c.when) {
            const auto answer = http_post(port, "/api/queue/stop", bj::serialize(bj::object{{"when", c.when}}));
            EXPECT_EQ(answer.result_int(), 200);
            EXPECT_EQ(answer.body(), R"({"stopping":true})");
        }
        const bj::array flight = copies_in_flight(port);
        ASSERT_EQ(flight.size(), 1u);
        EXPECT_EQ(flight[0].at("id"), bj::value("movie-1"));
        EXPECT_EQ(flight[0].at("label"), bj::value("Label movie-1"));
        EXPECT_EQ(flight[0].at("dest_path"), bj::value((root / "drive" / "A/a.mkv").string()));
        EXPECT_GE(flight[0].at("copied_bytes").as_int64(), static_cast<std::int64_t>(ONE_MIB));
        EXPECT_EQ(flight[0].at("total_bytes").as_int64(), static_cast<std::int64_t>(8 * ONE_MIB));
        drive.resume();

        if (c.client_leaves) {
            ASSERT_TRUE(wait_until_idle(port));
            client.read_to_end();
            EXPECT_FALSE(client.parse().complete);
        } else {
            client.read_to_end();
            EXPECT_EQ(without_progress(client.parse().body), c.events);
        }
        EXPECT_TRUE(copies_in_flight(port).empty());
        EXPECT_EQ(fs::exists(root / "drive" / "A" / "a.mkv"), c.file_whole);
        if (c.file_whole) {
            EXPECT_TRUE(read_file(root / "drive" / "A" / "a.mkv") == content);
        }
        EXPECT_FALSE(fs::exists(root / "drive" / "A" / "a.mkv.wayfold-part"));
        EXPECT_FALSE(fs::exists(root / "drive" / "B"));
        // Once it has ended, there is nothing to stop.
        const auto late = http_post(port, "/api/queue/stop", R"({"when": "now"})");
        EXPECT_EQ(late.result_int(), 409);
        EXPECT_EQ(late.body(), R"({"detail":"No copy is running"})");
    }
}

// A copy killed mid-file leaves its part file; the same batch, started again by a new backend,
// continues it from where it ended once its bytes are shown to be the source's, and the file ends
// whole, byte for byte. The source lies on a drive paused under the copy, so that the kill comes
// mid-file.
TEST_F(QueueDriveTest, ACopyKilledMidFileIsResumedByTheNextBackend) {
    const std::string content = pattern(16 * ONE_MIB, 3);
    FatDrive source_drive(dir.path() / "fat.img", dir.path() / "source", 64);
    write_file(dir.path() / "source" / "a.mkv", content);
    source_drive.remount();  // nothing of the source left in memory: every read goes to the drive
    const fs::path drive = dir.path() / "drive";
    const std::string body = batch({drive_item("movie-1", dir.path() / "source" / "a.mkv", drive, "Film/a.mkv")});
    const fs::path part = drive / "Film" / "a.mkv.wayfold-part";
    {
        auto backend = start_backend("first");
        StreamClient client(backend->port(), body);
        ASSERT_TRUE(client.read_until(R"("type": "progress")"));
        // Frozen mid-file, then killed: it dies once the drive answers the read it was in.
        source_drive.pause();
        backend->signal(SIGKILL);
        source_drive.resume();
        EXPECT_EQ(backend->wait_exit(), 128 + SIGKILL);
    }
    const auto left = fs::file_size(part);
    ASSERT_GE(left, ONE_MIB);
    ASSERT_LT(left, content.size());
    EXPECT_FALSE(fs::exists(drive / "Film" / "a.mkv"));

    auto backend = start_backend("second");
    StreamClient client(backend->port(), body);
    client.read_to_end();
    const std::string received = client.parse().body;
    const std::string first = R"("type": "progress", "id": "movie-1", "percent": )";
    const auto at = received.find(first);
    ASSERT_NE(at, std::string::npos) << received;
    const int percent = std::stoi(received.substr(at + first.size()));
    // The part file is compared with the source a chunk at a time before the copy goes on: the
    // first report is one chunk, never the whole part before it is shown to be right.
    EXPECT_EQ(percent, 6);
    EXPECT_EQ(without_progress(received), start_event("movie-1") + done_event("movie-1") + complete_event());
    EXPECT_TRUE(read_file(drive / "Film" / "a.mkv") == content);
    EXPECT_FALSE(fs::exists(part));
}

// What pre-flight warns of on FAT32 is what the drive really refuses: a name with ":", and a file
// of 4 GiB or more. The copy reports each as its item's error and leaves nothing under the name.
TEST_F(QueueDriveTest, FatThirtyTwoRefusesWhatPreflightWarnsOf) {
    FatDrive drive(dir.path() / "fat.img", dir.path() / "drive", 64);
    write_file(local / "a.mkv", "abc");
    write_file(local / "big.mkv", "");
    fs::resize_file(local / "big.mkv", 4ull << 30);  // sparse: no space taken
    const fs::path movies = dir.path() / "drive" / "Movies";
    const std::string body = batch({drive_item("movie-1", local / "a.mkv", movies, "Heat: Director's Cut.mkv"),
                                    drive_item("movie-2", local / "big.mkv", movies, "big.mkv")});
    auto backend = start_backend("backend");

    const auto preflight = bj::parse(http_post(backend->port(), "/api/queue/preflight", body).body());
    EXPECT_EQ(preflight.at("file_systems").at(movies.string()), bj::value("fuse.fusefat"));
    EXPECT_EQ(preflight.at("warnings").at("movie-1"),
              bj::array{"Name 'Heat: Director's Cut.mkv' has characters FAT32 refuses: ':'"});
    EXPECT_EQ(preflight.at("warnings").at("movie-2"),
              bj::array{"File is 4.3 GB (the FAT32 limit) or larger: a FAT32 volume cannot hold it in one file"});

    StreamClient client(backend->port(), body);
    client.read_to_end();
    EXPECT_EQ(
        client.parse().body,
        start_event("movie-1") +
            error_event("movie-1",
                        "Operation not permitted (os error 1): " + (movies / "Heat: Director's Cut.mkv").string()) +
            start_event("movie-2") +
            error_event("movie-2",
                        "File is 4.3 GB (the FAT32 limit) or larger: a FAT32 volume cannot hold it in one file: " +
                            (movies / "big.mkv").string()) +
            complete_event());
    EXPECT_EQ(names_in(dir.path() / "drive"), std::vector<std::string>{"Movies"});

    // The drive itself: a name with ":" cannot be made, nor a byte written at 4 GiB.
    EXPECT_LT(::open((movies / "a:b.mkv").c_str(), O_WRONLY | O_CREAT, 0644), 0);
    const int fd = ::open((movies / "big.mkv").c_str(), O_WRONLY | O_CREAT, 0644);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(::pwrite(fd, "x", 1, 4ll << 30), -1);
    ::close(fd);
}

// A drive that fills up fails its item with the system's text; the unfinished copy goes, and the
// batch goes on.
TEST_F(QueueDriveTest, AFullDriveFailsItsItemAndRemovesTheUnfinishedCopy) {
    mount_tmpfs(dir.path() / "drive", "4m");
    write_file(local / "big.mkv", pattern(6 * ONE_MIB, 4));
    write_file(local / "small.mkv", "small");
    auto backend = start_backend("backend");
    StreamClient client(backend->port(),
                        batch({drive_item("movie-1", local / "big.mkv", dir.path() / "drive", "big.mkv"),
                               drive_item("movie-2", local / "small.mkv", dir.path() / "drive", "s.mkv")}));
    client.read_to_end();
    EXPECT_EQ(without_progress(client.parse().body),
              start_event("movie-1") +
                  error_event("movie-1",
                              "No space left on device (os error 28): " + (dir.path() / "drive" / "big.mkv").string()) +
                  start_event("movie-2") + done_event("movie-2") + complete_event());
    EXPECT_EQ(names_in(dir.path() / "drive"), std::vector<std::string>{"s.mkv"});
}

// Pre-flight tells a destination under a mount location that lies on the system disk (its drive
// is not connected) from one whose drive is there.
TEST_F(QueueDriveTest, PreflightWarnsOfADestinationOnTheSystemDisk) {
    struct stat mnt {
    }, root{};
    if (::stat("/mnt", &mnt) != 0 || ::stat("/", &root) != 0 || mnt.st_dev != root.st_dev)
        GTEST_SKIP() << "/mnt is not a plain folder of the system disk here";
    write_file(local / "a.mkv", "abc");
    const std::string body = batch({drive_item("movie-1", local / "a.mkv", "/mnt/wayfold-usb/Movies", "a.mkv"),
                                    drive_item("movie-2", local / "a.mkv", dir.path() / "Movies", "a.mkv")});
    auto backend = start_backend("backend");
    const auto warnings = [&] {
        return bj::parse(http_post(backend->port(), "/api/queue/preflight", body).body()).at("warnings");
    };
    EXPECT_EQ(warnings(), (bj::object{{"movie-1", bj::array{"The destination is on the system disk: is the drive "
                                                            "connected?"}}}));
    mount_tmpfs("/mnt", "1m");  // a drive there, in this test's own view only
    EXPECT_EQ(warnings(), bj::object{});
}

}  // namespace
#endif
