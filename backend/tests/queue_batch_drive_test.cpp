// The batch the backend owns, in the real executable on a FAT32 drive that can be held still
// mid-file like a slow drive: a listener that leaves, one that joins late, a second batch refused,
// a stop, and a backend killed or asked to end under it and started again.
#include <gtest/gtest.h>

#ifdef _WIN32
TEST(QueueBatchDrives, PosixOnly) { GTEST_SKIP() << "POSIX mounts and signals"; }
#else
#include "backend_process.hpp"
#include "batch_client.hpp"
#include "real_drives.hpp"
#include "stream_client.hpp"
#include "temp_dir.hpp"
#include "test_server.hpp"

#include <boost/json.hpp>

#include <csignal>

namespace bj = boost::json;
namespace fs = std::filesystem;

namespace {

constexpr std::size_t MIB = 1048576;

std::string content_of(std::size_t size, char seed) {
    std::string content(size, '\0');
    for (std::size_t i = 0; i < size; ++i) content[i] = static_cast<char>(i * 7 + i / MIB + seed);
    return content;
}

bj::object record_of(unsigned short port) { return bj::parse(http_get(port, "/api/queue/batch").body()).as_object(); }

// Follows batch `id` from its first event until one of `type` arrived.
std::unique_ptr<StreamClient> follow_until(unsigned short port, std::int64_t id, const std::string& type) {
    auto client = std::make_unique<StreamClient>(port, "GET", "/api/queue/events?after=0&batch=" + std::to_string(id));
    EXPECT_TRUE(client->read_until("\"type\": \"" + type + "\""));
    return client;
}

std::int64_t start_owned(unsigned short port, const std::string& body) {
    const auto answer = http_post(port, "/api/queue/batch", body);
    EXPECT_EQ(answer.result_int(), 200) << answer.body();
    return bj::parse(answer.body()).at("id").as_int64();
}

class QueueBatchDriveTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (auto why = enter_private_mounts()) GTEST_SKIP() << *why;
        if (auto why = fat_drive_missing()) GTEST_SKIP() << *why;
        fs::create_directories(local);
        write_file(local / "big.mkv", big);
        write_file(local / "small.mkv", "small");
    }

    TempDir dir;
    fs::path local = dir.path() / "local";
    const std::string big = content_of(8 * MIB, 3);
};

// The only listener leaves mid-file: the batch goes on to its end. A second batch is refused
// meanwhile; a listener that joins late reads the batch, then follows from its number on.
TEST_F(QueueBatchDriveTest, RunsToItsEndWhoeverListens) {
    FatDrive drive(dir.path() / "fat.img", dir.path() / "drive", 64);
    fs::create_directories(dir.path() / "backend");
    BackendProcess backend(dir.path() / "backend");
    const unsigned short port = backend.port();
    const fs::path dest = dir.path() / "drive";
    const std::string body = batch_body({batch_item("movie-1", local / "big.mkv", dest, "A/big.mkv"),
                                         batch_item("movie-2", local / "small.mkv", dest, "B/small.mkv")});
    const std::int64_t id = start_owned(port, body);
    follow_until(port, id, "progress")->close();
    drive.pause();

    const auto second = http_post(port, "/api/queue/batch", body);
    EXPECT_EQ(second.result_int(), 409);
    EXPECT_EQ(bj::parse(second.body()).at("detail"), "A batch is already running: stop it or wait for its end");
    const bj::object running = record_of(port);
    EXPECT_EQ(running.at("state"), "running");
    EXPECT_EQ(outcomes_of(running), (std::vector<std::string>{"copying", "pending"}));
    EXPECT_GT(running.at("items").at(0).at("copied_bytes").as_int64(), 0);

    const std::int64_t seen = running.at("seq").as_int64();
    StreamClient late(port, "GET", "/api/queue/events?after=" + std::to_string(seen) + "&batch=" + std::to_string(id));
    drive.resume();
    late.read_to_end();
    const auto received = late.parse();
    EXPECT_TRUE(received.complete);
    const std::string first_seq = "\"seq\": " + std::to_string(seen + 1) + "}";
    EXPECT_NE(received.body.substr(0, received.body.find("\n\n")).find(first_seq), std::string::npos) << received.body;
    EXPECT_NE(received.body.find(R"({"type": "done", "id": "movie-2")"), std::string::npos) << received.body;
    EXPECT_NE(received.body.find(R"("type": "complete")"), std::string::npos);

    EXPECT_EQ(outcomes_of(batch_once_ended(port)), (std::vector<std::string>{"copied", "copied"}));
    EXPECT_TRUE(read_file(dest / "A" / "big.mkv") == big);
}

// Three batches end three ways: run through, stopped, and under a backend killed (SIGKILL) or
// asked to end (SIGTERM) mid-file. Started again, the backend tells the last as interrupted, the
// history tells all three, and a resume ends the last with every file whole; asked to end, the
// backend kept the unfinished copy for the resume to continue. The sources lie on a drive paused
// under the copy, so that the stop and the end come mid-file.
TEST_F(QueueBatchDriveTest, ABatchInterruptedByTheBackendsEndIsResumed) {
    for (const int signal : {SIGKILL, SIGTERM}) {
        SCOPED_TRACE(signal == SIGKILL ? "killed" : "asked to end");
        const fs::path root = dir.path() / ("signal-" + std::to_string(signal));
        FatDrive sources(root / "fat.img", root / "sources", 64);
        const fs::path from = root / "sources";
        write_file(from / "big.mkv", big);
        write_file(from / "small.mkv", "small");
        sources.remount();  // nothing of the sources left in memory: every read goes to the drive
        const fs::path dest = root / "drive";
        fs::create_directories(root / "backend");
        auto backend = std::make_unique<BackendProcess>(root / "backend");
        const unsigned short port = backend->port();

        start_owned(port, batch_body({batch_item("movie-1", from / "small.mkv", dest, "One/small.mkv")}));
        EXPECT_EQ(batch_once_ended(port).at("state"), "done");

        const std::int64_t stopped =
            start_owned(port, batch_body({batch_item("movie-2", from / "big.mkv", dest, "Two/big.mkv"),
                                          batch_item("movie-3", from / "small.mkv", dest, "Two/small.mkv")}));
        auto follower = follow_until(port, stopped, "progress");
        sources.pause();
        EXPECT_EQ(http_post(port, "/api/queue/stop", R"({"when": "now"})").result_int(), 200);
        EXPECT_TRUE(follower->read_until(R"("type": "stopping", "when": "now")"));
        sources.resume();
        EXPECT_EQ(batch_once_ended(port).at("state"), "stopped");

        const std::int64_t last =
            start_owned(port, batch_body({batch_item("movie-4", from / "big.mkv", dest, "Three/big.mkv"),
                                          batch_item("movie-5", from / "small.mkv", dest, "Three/small.mkv"),
                                          batch_item("movie-6", from / "big.mkv", dest, "Three/again.mkv")}));
        follow_until(port, last, "progress");
        sources.pause();
        backend->signal(signal);
        sources.resume();
        EXPECT_NE(backend->wait_exit(), -1);
        const fs::path part = dest / "Three" / "big.mkv.wayfold-part";
        if (signal == SIGTERM) {
            ASSERT_TRUE(fs::exists(part));
            EXPECT_GT(fs::file_size(part), 0u);
        }
        EXPECT_FALSE(fs::exists(dest / "Three" / "big.mkv"));

        backend = std::make_unique<BackendProcess>(root / "backend");
        const unsigned short again = backend->port();
        const bj::object interrupted = record_of(again);
        EXPECT_EQ(interrupted.at("id"), last);
        EXPECT_EQ(interrupted.at("state"), "interrupted");
        EXPECT_EQ(interrupted.at("stopped"), "The backend stopped while the batch ran");
        EXPECT_EQ(outcomes_of(interrupted), (std::vector<std::string>{"stopped", "pending", "pending"}));
        EXPECT_EQ(interrupted.at("items").at(0).at("message"),
                  "Interrupted: the backend stopped during this copy; resuming continues it");

        const auto history = bj::parse(http_get(again, "/api/queue/history").body()).at("batches").as_array();
        std::vector<std::string> states;
        for (const auto& batch : history) states.emplace_back(batch.at("state").as_string());
        EXPECT_EQ(states, (std::vector<std::string>{"interrupted", "stopped", "done"}));
        EXPECT_EQ(history.at(1).at("stopped"), "Stopped on request");

        const auto resumed = http_post(again, "/api/queue/resume", "");
        ASSERT_EQ(resumed.result_int(), 200) << resumed.body();
        EXPECT_EQ(bj::parse(resumed.body()).at("id"), last);
        const bj::object done = batch_once_ended(again);
        EXPECT_EQ(done.at("state"), "done");
        EXPECT_EQ(outcomes_of(done), (std::vector<std::string>{"copied", "copied", "copied"})) << bj::serialize(done);
        EXPECT_TRUE(read_file(dest / "Three" / "big.mkv") == big);
        EXPECT_EQ(read_file(dest / "Three" / "small.mkv"), "small");
        EXPECT_TRUE(read_file(dest / "Three" / "again.mkv") == big);
        EXPECT_FALSE(fs::exists(part));
    }
}

}  // namespace
#endif
