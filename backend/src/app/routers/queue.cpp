// POST /api/queue/check (a dry run over a batch), POST /api/queue/start (the batch copied, one file
// after another, answered as a stream of progress events), POST /api/queue/stop and
// GET /api/queue/activity (what is still being written).
#include "app/queue/place_identity.hpp"
#include "app/queue/queue_events.hpp"
#include "app/queue/queue_request.hpp"
#include "app/routers/routers.hpp"
#include "core/async.hpp"
#include "core/error_kinds.hpp"
#include "core/json/records.hpp"
#include "core/logging.hpp"
#include "core/platform/copy_file.hpp"
#include "services/copy_service.hpp"
#include "services/on_drive.hpp"
#include "services/subtitles.hpp"

#include <boost/asio/this_coro.hpp>

#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <variant>

namespace wayfold::routers {

namespace asio = boost::asio;
using http::Verb;
using namespace queue;
using services::ItemResult;
using services::Outcome;

namespace {

// Whether the source can be read: a regular file that opens. Asked only of a regular file, as
// opening a FIFO would wait for a writer.
bool readable_source(const std::string& path) {
    const std::filesystem::path source = platform::utf8_path(path);
    std::error_code ec;
    if (std::filesystem::status(source, ec).type() != std::filesystem::file_type::regular) return false;
    return std::ifstream(source, std::ios::binary).is_open();
}

// Sizes and existence only: nothing is written, and a source is opened only to tell that it can be
// read. An id queued twice is one item, its last entry (the one item_exists keeps), and a
// destination file named twice is written once: each counts once, and the other entry's
// item_bytes is 0. needed_by_dest has one key per destination folder, however spelled.
QueueCheckResponse check_batch(const QueueStartRequest& request) {
    QueueCheckResponse answer;
    std::unordered_map<std::string_view, std::size_t> last_of_id;
    for (std::size_t i = 0; i < request.items.size(); ++i) last_of_id[request.items[i].id] = i;
    FolderKeys folders;
    std::unordered_set<std::string> files;
    for (std::size_t i = 0; i < request.items.size(); ++i) {
        const CopyItem& item = request.items[i];
        const std::string src = source_path(item, request);
        const auto source = platform::path_info(platform::utf8_path(src));
        const bool inside = destination_stays_inside(item, request.preserve_structure);
        const std::string dest = destination_path(item, request.preserve_structure);
        bool exists = false;
        if (inside) {
            const auto found = platform::path_info(platform::utf8_path(dest));
            exists = services::holds_copy(source, found);
        }
        answer.item_exists[item.id] = exists;
        answer.item_bytes[item.id] = 0;
        const std::string& folder = folders.key(item.dest_dir);
        answer.needed_by_dest[folder];  // every folder of the batch has its key, in first-seen order
        if (last_of_id[item.id] != i || (inside && !files.insert(place_identity(dest)).second)) continue;
        std::int64_t needed = 0;
        if (!source || !readable_source(src)) {
            // The copy fails on it, whatever the drive holds: told before the start, and weighed
            // against no drive.
            answer.missing_sources[item.id] = src;
            continue;
        }
        if (exists && request.skip_existing) {
            answer.skipped_bytes += source->size;
            ++answer.skipped_count;
        } else {
            needed += source->size;
        }
        if (request.copy_subtitles && inside) {
            const auto subtitles = services::subtitles_needed(src, dest, request.skip_existing);
            needed += subtitles.bytes;
            if (subtitles.count > 0) answer.subtitle_count[item.id] = subtitles.count;
        }
        answer.item_bytes[item.id] = needed;
        answer.needed_bytes += needed;
        answer.needed_by_dest[folder] += needed;
    }
    return answer;
}

// What the queue's requests share: the running batches, to stop them, and the copies in flight.
struct QueueState {
    services::Batches batches;
    std::shared_ptr<services::CopyActivity> activity = std::make_shared<services::CopyActivity>();
};

// The item's own failure before anything is looked at on the drive; nullopt when it may go ahead.
std::optional<ItemResult> refused(const CopyItem& item, bool preserve_structure, const std::string& dest) {
    // An empty folder is a setting never made, not a path to name.
    if (item.dest_dir.empty())
        return ItemResult{Outcome::failed, "No destination folder is set: choose one in Settings"};
    if (const auto fault = destination_folder_fault(item))
        return ItemResult{Outcome::failed, "Destination folder " + *fault + ": " + item.dest_dir};
    if (!destination_stays_inside(item, preserve_structure))
        return ItemResult{Outcome::failed, "Destination is outside the destination folder: " + dest};
    if (destination_names(item, preserve_structure).empty())
        return ItemResult{Outcome::failed, "Destination has no file name: " + dest};
    return std::nullopt;
}

struct Batch {
    QueueStartRequest request;
    asio::any_io_executor files;
    std::shared_ptr<Shutdown> shutdown;
    std::shared_ptr<QueueState> state;
};

// The item copied and its events relayed: its result, or nullopt once the client has left (the item
// then runs to its end unwatched). A client that leaves is noticed at the item's next report or
// result. The process stopping under the copy throws here: the stream breaks off without "complete".
asio::awaitable<std::optional<ItemResult>> relay_copy(http::StreamSink& sink, services::CopyJob job,
                                                      services::ItemCopyOptions options) {
    const std::string id = job.id;
    services::ItemFeed feed = services::copy_item(std::move(job), std::move(options));
    while (true) {
        services::ItemFeed::Event event = co_await feed.next();
        if (auto* result = std::get_if<ItemResult>(&event)) co_return std::move(*result);
        std::string piece;
        if (const auto* report = std::get_if<services::CopyProgress>(&event))
            piece = progress_event(id, progress_percent(report->copied, report->total));
        else
            piece = verify_event(id);
        if (!co_await sink.send(std::move(piece))) co_return std::nullopt;
    }
}

services::CopyJob job_of(const CopyItem& item, const QueueStartRequest& request, std::string src, std::string dest) {
    std::vector<std::string> names = destination_names(item, request.preserve_structure);
    std::string name = std::move(names.back());
    names.pop_back();
    return {item.id, item.label, std::move(src), item.dest_dir, std::move(names), std::move(name), std::move(dest)};
}

asio::awaitable<void> run_batch(http::StreamSink& sink, const Batch& batch) {
    const QueueStartRequest& request = batch.request;
    const auto log = logger("queue");
    // Held until the stream ends and by each copy until it does: a copy that outlives its stream
    // can still be stopped.
    const std::shared_ptr<services::BatchStop> stop = batch.state->batches.begin();
    log->info("Queue started: {} items", request.items.size());
    log->debug("Radarr mapping: '{}' -> '{}'", request.radarr_remote_prefix, request.radarr_local_prefix);
    log->debug("Sonarr mapping: '{}' -> '{}'", request.sonarr_remote_prefix, request.sonarr_local_prefix);
    std::vector<std::string> folders;
    for (const CopyItem& item : request.items)
        if (!destination_folder_fault(item)) folders.push_back(item.dest_dir);
    const auto drives =
        co_await run_blocking(batch.files, [&] { return std::make_shared<const services::DriveWatch>(folders); });

    std::optional<std::string> stopped;
    for (const CopyItem& item : request.items) {
        if (stop->requested()) {
            stopped = "Stopped on request";
            break;
        }
        if (sink.client_gone()) co_return;
        const std::string dest = destination_path(item, request.preserve_structure);
        const std::string src = source_path(item, request);
        log->info("[{}] src_raw='{}' -> src='{}' -> dest='{}'", item.label, item.src_path, src, dest);
        if (!co_await sink.send(start_event(item))) co_return;
        std::optional<ItemResult> result = refused(item, request.preserve_structure, dest);
        if (!result) {
            services::CopyJob job = job_of(item, request, src, dest);
            const asio::any_io_executor loop = co_await asio::this_coro::executor;
            services::ItemCopyOptions options{
                loop, batch.files, request.skip_existing, request.verify_copies, request.copy_subtitles, batch.shutdown,
                stop, drives,      batch.state->activity};
            result = co_await relay_copy(sink, std::move(job), std::move(options));
        }
        if (!result || sink.client_gone()) co_return;
        if (result->outcome == Outcome::skipped)
            log->info("[{}] SKIPPED (file exists at dest)", item.label);
        else if (result->outcome == Outcome::copied)
            log->info("[{}] DONE", item.label);
        else
            log->error("[{}] ERROR: {}", item.label, result->message);
        if (!co_await sink.send(outcome_event(item.id, *result))) co_return;
        if (result->outcome == Outcome::stopped) stopped = "Stopped on request";
        if (result->outcome == Outcome::drive_gone) stopped = result->message;
        if (stopped) break;
    }
    if (stopped) log->info("Queue stopped: {}", *stopped);
    co_await sink.send(complete_event(stopped));
}

// The body is decoded before the stream opens, so a bad one is refused with 422 and copies nothing.
asio::awaitable<http::Reply> start_batch(Batch batch) {
    co_return http::StreamReply{"text/event-stream; charset=utf-8",
                                {},
                                [batch = std::move(batch)](http::StreamSink& sink) { return run_batch(sink, batch); }};
}

http::Reply stop_batches(QueueState& state, const QueueStopRequest& request) {
    services::BatchStop::When when;
    if (request.when == "now")
        when = services::BatchStop::When::now;
    else if (request.when == "after_current")
        when = services::BatchStop::When::after_current;
    else
        throw json::ValidationError(
            {json::Issue{"literal_error", boost::json::array{"body", "when"},
                         "Input should be 'now' or 'after_current'", boost::json::value(request.when)}});
    if (!state.batches.stop_all(when)) throw Conflict("No copy is running");
    logger("queue")->info("Stop requested: {}", request.when);
    return record_response(QueueStopResponse{});
}

}  // namespace

void register_queue(http::RouteGroup group, const AppContext& context) {
    // On the worker pool: a sleeping drive can take seconds to answer its first stat.
    group
        .blocking<http::Body<QueueStartRequest>>(
            Verb::post, "/check",
            [](http::RequestContext&, const QueueStartRequest& request) -> http::Reply {
                return record_response(check_batch(request));
            })
        .doc("What a batch would copy and skip", http::answer<QueueCheckResponse>());
    const auto state = std::make_shared<QueueState>();
    group
        .async<http::Body<QueueStartRequest>>(
            Verb::post, "/start",
            [files = context.copies ? context.copies : context.worker, shutdown = context.shutdown, state](
                http::RequestContext&, const QueueStartRequest& request) {
                return start_batch(Batch{request, files, shutdown, state});
            })
        .doc("Copy a batch, answered as a stream of progress events",
             http::answer_events<QueueEvent>(
                 "Progress events until the batch completes. Each is \"data: \", one JSON object and an empty "
                 "line; \"complete\" comes once, at the end, and carries \"stopped\", the reason, when the batch "
                 "did not run to its end: \"Stopped on request\", or \"The drive that held <dest_dir> is no longer "
                 "there\"."));
    group
        .async<http::Body<QueueStopRequest>>(
            Verb::post, "/stop",
            [state](http::RequestContext&, const QueueStopRequest& request) -> asio::awaitable<http::Reply> {
                co_return stop_batches(*state, request);
            })
        .doc(
            "Stop the running batch: \"now\" between two chunks, removing the unfinished copy, or "
            "\"after_current\" once the item under way has ended; no later item starts",
            http::answer<QueueStopResponse>(), {ErrorKind::conflict});
    group
        .async(Verb::get, "/activity",
               [state](http::RequestContext&) -> asio::awaitable<http::Reply> {
                   co_return record_response(QueueActivity{state->activity->list()});
               })
        .doc("The copies still being written, watched or not; empty once a drive may be removed",
             http::answer<QueueActivity>());
}

}  // namespace wayfold::routers
