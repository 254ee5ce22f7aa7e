// The batch the backend owns: it runs to its end whoever follows it, its events are numbered and
// replayed from any number still kept, it is kept in the config folder as it goes, and a backend
// stopped under it (killed, or asked to end) finds it interrupted and resumes it to the last byte.
#include "batch_client.hpp"
#include "services/queue/batch_store.hpp"
#include "stream_client.hpp"
#include "temp_dir.hpp"
#include "test_server.hpp"

#include <boost/json.hpp>
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace bj = boost::json;
namespace fs = std::filesystem;
using namespace wayfold::queue;

namespace {

bj::value answer_of(const TestResponse& response) { return bj::parse(response.body()); }

class QueueBatchTest : public ::testing::Test {
protected:
    TempDir dir;
    fs::path local = dir.path() / "local";
    fs::path drive = dir.path() / "drive";
    void SetUp() override {
        fs::create_directories(local);
        fs::create_directories(drive);
    }
};

// Nothing ran yet: each route says so with its own status.
TEST_F(QueueBatchTest, BeforeTheFirstBatchEachRouteSaysSo) {
    TestServer server(context_for(dir.path() / "config.json"));
    const unsigned short port = server.port();
    EXPECT_EQ(http_get(port, "/api/queue/batch").result_int(), 404);
    EXPECT_EQ(answer_of(http_get(port, "/api/queue/batch")).at("detail"), "No batch has run yet");
    EXPECT_EQ(http_get(port, "/api/queue/events?after=0").result_int(), 404);
    EXPECT_EQ(http_post(port, "/api/queue/resume", "").result_int(), 404);
    EXPECT_EQ(answer_of(http_get(port, "/api/queue/history")), bj::parse(R"({"batches":[]})"));

    // The records' own rules: an unknown stop, and more items than a batch may hold.
    const auto stop = http_post(port, "/api/queue/stop", R"({"when": "later"})");
    EXPECT_EQ(stop.result_int(), 422);
    EXPECT_EQ(answer_of(stop).at("detail").at(0).at("msg"), "Input should be 'now' or 'after_current'");
    bj::array many;
    for (std::size_t i = 0; i <= MAX_BATCH_ITEMS; ++i) many.push_back(batch_item("ep-1", local / "a", drive, "a.mkv"));
    const auto too_many = http_post(port, "/api/queue/batch", batch_body(std::move(many)));
    EXPECT_EQ(too_many.result_int(), 422);
    EXPECT_EQ(answer_of(too_many).at("detail").at(0).at("type"), "too_long");
    EXPECT_EQ(http_get(port, "/api/queue/batch").result_int(), 404);
}

// The batch runs with nobody following; its events, numbered from 1 without a gap, are the
// client stream's with "seq" added, and are replayed from any number; its record tells each item.
TEST_F(QueueBatchTest, RunsWithNobodyFollowingAndReplaysItsEventsByNumber) {
    write_file(local / "a.mkv", std::string(3 * 1048576 + 5, 'a'));
    write_file(local / "b.mkv", "bee");
    TestServer server(context_for(dir.path() / "config.json"));
    const unsigned short port = server.port();
    const auto started = http_post(port, "/api/queue/batch",
                                   batch_body({batch_item("movie-1", local / "a.mkv", drive, "A/a.mkv"),
                                               batch_item("movie-2", local / "gone.mkv", drive, "G/g.mkv"),
                                               batch_item("movie-3", local / "b.mkv", drive, "B/b.mkv")}));
    ASSERT_EQ(started.result_int(), 200) << started.body();
    EXPECT_EQ(answer_of(started), bj::parse(R"({"id":1})"));

    const bj::object record = batch_once_ended(port);
    EXPECT_EQ(record.at("state"), "done");
    EXPECT_FALSE(record.contains("stopped"));
    EXPECT_TRUE(record.contains("ended_at"));
    EXPECT_EQ(outcomes_of(record), (std::vector<std::string>{"copied", "failed", "copied"}));
    const auto& items = record.at("items").as_array();
    EXPECT_EQ(items[0].at("dest_path"), bj::value((drive / "A/a.mkv").string()));
    EXPECT_EQ(items[0].at("copied_bytes"), items[0].at("total_bytes"));
    EXPECT_EQ(items[1].at("message"), bj::value("Source file not found: " + (local / "gone.mkv").string()));
    EXPECT_EQ(record.at("counts"),
              bj::parse(R"({"pending":0,"copying":0,"copied":2,"skipped":0,"failed":1,"stopped":0})"));
    EXPECT_EQ(read_file(drive / "A/a.mkv"), read_file(local / "a.mkv"));
    // Without its items, the record keeps its counts.
    const auto brief = answer_of(http_get(port, "/api/queue/batch?items=false"));
    EXPECT_EQ(brief.at("items"), bj::array());
    EXPECT_EQ(brief.at("counts"), record.at("counts"));

    StreamClient all(port, "GET", "/api/queue/events?after=0&batch=1");
    all.read_to_end();
    const auto received = all.parse();
    EXPECT_EQ(received.status, 200u);
    EXPECT_TRUE(received.complete);
    const auto events = events_in(received.body);
    ASSERT_FALSE(events.empty());
    for (std::size_t i = 0; i < events.size(); ++i) EXPECT_EQ(events[i].at("seq"), static_cast<std::int64_t>(i + 1));
    EXPECT_EQ(events.back().at("type"), "complete");
    EXPECT_EQ(record.at("seq"), events.back().at("seq"));
    EXPECT_NE(received.body.find(R"({"type": "start", "id": "movie-1", "label": "Label movie-1", "seq": 1})"),
              std::string::npos)
        << received.body;

    // From a number on: the rest, and nothing once all were read.
    StreamClient tail(port, "GET", "/api/queue/events?after=" + std::to_string(events.size() - 2) + "&batch=1");
    tail.read_to_end();
    EXPECT_EQ(events_in(tail.parse().body).size(), 2u);
    StreamClient none(port, "GET", "/api/queue/events?after=" + std::to_string(events.size()));
    none.read_to_end();
    EXPECT_EQ(none.parse().body, "");

    // Another batch, or a number this batch never gave: read the batch again.
    EXPECT_EQ(http_get(port, "/api/queue/events?after=0&batch=2").result_int(), 410);
    EXPECT_EQ(http_get(port, "/api/queue/events?after=9999&batch=1").result_int(), 410);

    // Nothing is left to resume of a batch that ran through.
    EXPECT_EQ(http_post(port, "/api/queue/resume", "").result_int(), 409);
    const auto history = answer_of(http_get(port, "/api/queue/history")).at("batches").as_array();
    ASSERT_EQ(history.size(), 1u);
    EXPECT_EQ(history[0].as_object(), record);
}

// The ended batches are kept across a restart, the last 20 of them, newest first.
TEST_F(QueueBatchTest, KeepsTheLastBatchesAcrossARestart) {
    write_file(local / "a.mkv", "a");
    write_file(dir.path() / "batches" / "1.json.tmp-99999-0", "{\"record\":");  // a save a crash cut off
    const std::size_t ran = KEPT_BATCHES + 2;
    {
        TestServer server(context_for(dir.path() / "config.json"));
        for (std::size_t i = 0; i < ran; ++i) {
            const auto started = http_post(server.port(), "/api/queue/batch",
                                           batch_body({batch_item("movie-1", local / "a.mkv", drive, "a.mkv")}));
            ASSERT_EQ(started.result_int(), 200) << started.body();
            batch_once_ended(server.port());
        }
    }
    TestServer server(context_for(dir.path() / "config.json"));
    EXPECT_EQ(answer_of(http_get(server.port(), "/api/queue/batch")).at("id"), static_cast<std::int64_t>(ran));
    const auto history = answer_of(http_get(server.port(), "/api/queue/history")).at("batches").as_array();
    ASSERT_EQ(history.size(), KEPT_BATCHES);
    for (std::size_t i = 0; i < history.size(); ++i) EXPECT_EQ(history[i].at("id"), static_cast<std::int64_t>(ran - i));
    std::size_t files = 0;
    for (const auto& entry : fs::directory_iterator(dir.path() / "batches")) files += entry.is_regular_file();
    EXPECT_EQ(files, KEPT_BATCHES);
    // The next batch's number follows on.
    const auto next = http_post(server.port(), "/api/queue/batch",
                                batch_body({batch_item("movie-1", local / "a.mkv", drive, "a.mkv")}));
    EXPECT_EQ(answer_of(next).at("id"), static_cast<std::int64_t>(ran + 1));
}

// A backend that stopped under a batch left its plan and a journal whose last line the crash cut
// off: the items it ended keep their outcomes, the one under way is interrupted, the rest wait.
TEST_F(QueueBatchTest, AJournalCutOffByACrashIsReadUpToItsLastWholeLine) {
    const fs::path folder = dir.path() / "batches";
    StoredBatch stored;
    stored.record.id = 4;
    stored.record.started_at = "2027-01-03T10:00:00Z";
    for (const char* id : {"movie-1", "movie-2", "movie-3"}) {
        stored.record.items.push_back({id, id, (drive / id).string(), 10});
        stored.request.items.push_back({id, id, (local / id).string(), drive.string(), id});
    }
    {
        BatchStore store(folder);
        store.save(stored);
    }
    write_file(folder / "4.journal",
               "{\"start\":0,\"seq\":1}\n{\"end\":0,\"outcome\":\"copied\",\"copied_bytes\":10,\"seq\":9}\n"
               "{\"start\":1,\"seq\":10}\n{\"end\":1,\"outcome\":\"fai");

    BatchStore store(folder);
    const auto last = store.load_last();
    ASSERT_TRUE(last);
    EXPECT_EQ(last->record.state, BatchState::interrupted);
    EXPECT_EQ(last->record.stopped, std::string(INTERRUPTED_REASON));
    ASSERT_EQ(last->record.items.size(), 3u);
    EXPECT_EQ(last->record.items[0].outcome, ItemOutcome::copied);
    EXPECT_EQ(last->record.items[1].outcome, ItemOutcome::stopped);
    EXPECT_EQ(last->record.items[1].message, std::string(INTERRUPTED_ITEM));
    EXPECT_EQ(last->record.items[2].outcome, ItemOutcome::pending);
    EXPECT_EQ(last->record.copied_bytes, 10);
    // Its numbers go on past the last its journal kept and those the item under way could have
    // taken since (its progress is not journaled): 10 bytes, one chunk at most, and a margin.
    EXPECT_EQ(last->record.seq, 10 + 0 + 16);
    // Saved so, its journal gone: read again, it is the same.
    EXPECT_FALSE(fs::exists(folder / "4.journal"));
    EXPECT_EQ(store.load(4)->record.items[1].outcome, ItemOutcome::stopped);

    // A kept batch that does not hold together is left aside, never resumed: another batch's file
    // under its name, a record and a request of different lengths, text that is no batch.
    stored.record.id = 5;
    write_file(folder / "6.json", bj::serialize(wayfold::json::encode(stored)));
    stored.request.items.pop_back();
    store.save(stored);
    write_file(folder / "7.json", "{\"record\": {\"id\": 7");
    for (const std::int64_t id : {5, 6, 7}) EXPECT_FALSE(store.load(id)) << id;
    EXPECT_EQ(store.load_last()->record.id, 4);
}

}  // namespace
