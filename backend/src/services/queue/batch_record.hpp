// A batch the backend owns, as GET /api/queue/batch and the history tell it and as the config
// folder keeps it.
#pragma once
#include "core/json/records.hpp"
#include "services/queue/queue_request.hpp"

#include <boost/describe.hpp>

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace wayfold::queue {

// "interrupted": the backend stopped while the batch ran; it can be resumed.
enum class BatchState { running, done, stopped, failed, interrupted };
BOOST_DESCRIBE_ENUM(BatchState, running, done, stopped, failed, interrupted)

enum class ItemOutcome { pending, copying, copied, skipped, failed, stopped };
BOOST_DESCRIBE_ENUM(ItemOutcome, pending, copying, copied, skipped, failed, stopped)

struct BatchItem {
    std::string id;
    std::string label;
    std::string dest_path;
    std::int64_t total_bytes = 0;  // the source's size when the batch was planned; 0 when unknown
    std::int64_t copied_bytes = 0;
    ItemOutcome outcome = ItemOutcome::pending;
    std::optional<std::string> message;  // why it failed or stopped
    std::optional<bool> verifying;       // on the item under way: being read back
    // Converted on the way to this quality; total_bytes is then the estimated size.
    std::optional<Quality> convert;
    std::optional<bool> converting;  // on the item under way: ffmpeg runs
    static constexpr std::array required_fields{std::string_view("id"), std::string_view("label"),
                                                std::string_view("dest_path"), std::string_view("outcome")};
};
BOOST_DESCRIBE_STRUCT(BatchItem, (),
                      (id, label, dest_path, total_bytes, copied_bytes, outcome, message, verifying, convert,
                       converting))

struct BatchCounts {
    std::int64_t pending = 0, copying = 0, copied = 0, skipped = 0, failed = 0, stopped = 0;
};
BOOST_DESCRIBE_STRUCT(BatchCounts, (), (pending, copying, copied, skipped, failed, stopped))

struct BatchRecord {
    std::int64_t id = 0;
    BatchState state = BatchState::running;
    std::optional<std::string> stopped;  // why it did not run to its end
    bool stop_requested = false;         // a stop was asked and the batch has not ended yet
    std::string started_at;              // ISO 8601, UTC
    std::optional<std::string> ended_at;
    std::int64_t seq = 0;  // its last event's number: follow with /api/queue/events?after=<seq>
    std::int64_t total_bytes = 0;
    std::int64_t copied_bytes = 0;
    BatchCounts counts;
    std::vector<BatchItem> items;
    static constexpr std::array required_fields{std::string_view("id"), std::string_view("state"),
                                                std::string_view("started_at"), std::string_view("items")};
    static constexpr std::array list_limits{json::ListLimit{"items", MAX_BATCH_ITEMS}};
};
BOOST_DESCRIBE_STRUCT(BatchRecord, (),
                      (id, state, stopped, stop_requested, started_at, ended_at, seq, total_bytes, copied_bytes, counts,
                       items))

// "2027-01-03T15:04:05Z": the times a record tells.
std::string utc_now();

// The sums and counts worked out again from the items: its own, or those it was copied without.
void tally(BatchRecord& record);
void tally(BatchRecord& record, std::span<const BatchItem> items);

// Every member but the items: a few hundred bytes however long the batch.
BatchRecord without_items(const BatchRecord& record);

struct BatchStarted {
    std::int64_t id = 0;
};
BOOST_DESCRIBE_STRUCT(BatchStarted, (), (id))

struct BatchHistory {
    std::vector<BatchRecord> batches;  // newest first
};
BOOST_DESCRIBE_STRUCT(BatchHistory, (), (batches))

// The query of GET /api/queue/batch: without its items, the record is a few hundred bytes however
// long the batch (the shell asks it when a window closes).
struct BatchQuery {
    bool items = true;
};
BOOST_DESCRIBE_STRUCT(BatchQuery, (), (items))

// The query of GET /api/queue/events.
struct EventsQuery {
    std::int64_t after = 0;
    std::optional<std::int64_t> batch;  // the batch the listener follows; another one is 410
};
BOOST_DESCRIBE_STRUCT(EventsQuery, (), (after, batch))

// What the config folder keeps of a batch: its record, and what it was asked, to resume it.
struct StoredBatch {
    BatchRecord record;
    QueueStartRequest request;
    static constexpr std::array required_fields{std::string_view("record"), std::string_view("request")};
};
BOOST_DESCRIBE_STRUCT(StoredBatch, (), (record, request))

}  // namespace wayfold::queue
