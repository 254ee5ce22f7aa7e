// POST /api/queue/check (a dry run over a batch) and POST /api/queue/start (the batch copied,
// one file after another, answered as a stream of progress events).
#include "json/records.hpp"
#include "logging.hpp"
#include "platform/copy_file.hpp"
#include "routers/queue_events.hpp"
#include "routers/queue_request.hpp"
#include "routers/routers.hpp"
#include "services/copy_service.hpp"
#include "services/subtitles.hpp"
#include "services/verify.hpp"

#include <boost/asio/this_coro.hpp>

#include <memory>
#include <optional>
#include <utility>
#include <variant>

namespace wayfold::routers {

namespace asio = boost::asio;
using http::Verb;
using namespace queue;
using services::CopyResult;

namespace {

// Sizes and existence only: nothing is opened or written.
QueueCheckResponse check_batch(const QueueStartRequest& request) {
    // Builds the answer in one pass over the items, in request order. Ids key `item_exists`, so
    // when two items share an id the later one overwrites the earlier flag, while the byte totals
    // count both.
    QueueCheckResponse answer;
    auto& item_exists = answer.item_exists.as_object();
    for (const CopyItem& item : request.items) {
        const auto source = platform::path_info(platform::utf8_path(source_path(item, request)));
        bool exists = false;
        if (destination_stays_inside(item, request.preserve_structure)) {
            const auto dest = platform::path_info(platform::utf8_path(destination_path(item, request.preserve_structure)));
            // Equal size is the whole test when the source can be read: a 300-byte destination for
            // a 700-byte source does not exist for this purpose, and all 700 bytes are needed.
            // Without a readable source, a non-empty destination is enough.
            exists = dest && (source ? dest->size == source->size : dest->size > 0);
        }
        item_exists[item.id] = exists;
        // A source that cannot be found adds zero bytes, so the totals may come out lower than the
        // batch needs. It can still raise `skipped_count`.
        const std::int64_t size = source ? source->size : 0;
        // With `skip_existing` off, an existing file goes into `needed_bytes` although its flag
        // says it exists, because it will be written again.
        if (exists && request.skip_existing) {
            answer.skipped_bytes += size;
            ++answer.skipped_count;
        } else {
            answer.needed_bytes += size;
        }
        // Subtitles are counted apart from the video, so a skipped video can still add to
        // `needed_bytes`. The inside check is repeated since the branch above ran for refused
        // destinations too.
        if (request.copy_subtitles && destination_stays_inside(item, request.preserve_structure))
            answer.needed_bytes += services::subtitle_bytes_needed(
                source_path(item, request), destination_path(item, request.preserve_structure), request.skip_existing);
    }
    return answer;
}

// The item's result, or nullopt once the client has left: the copy then runs to its end unwatched.
// A client that leaves is noticed at the copy's next report or outcome.
asio::awaitable<std::optional<CopyResult>> follow_copy(http::StreamSink& sink, const CopyItem& item, std::string src,
                                                       std::string dest, bool skip_existing, bool verify,
                                                       const asio::any_io_executor& files,
                                                       const std::shared_ptr<Shutdown>& shutdown) {
    const asio::any_io_executor loop = co_await asio::this_coro::executor;
    // Both paths are moved into the copy, which can outlast this coroutine when the client leaves,
    // so it must not depend on the caller's strings.
    services::CopyFeed feed =
        services::copy_file_with_progress(loop, files, std::move(src), std::move(dest), skip_existing, shutdown, verify);
    while (true) {
        // The operation itself failing throws here: the stream breaks off without "complete".
        services::CopyFeed::Event event = co_await feed.next();
        // A result ends the loop; anything else has to be a progress report, which is why the
        // `std::get` below can go unchecked.
        if (auto* result = std::get_if<CopyResult>(&event)) co_return std::move(*result);
        const auto& report = std::get<services::CopyProgress>(event);
        if (!co_await sink.send(progress_event(item.id, progress_percent(report.copied, report.total))))
            co_return std::nullopt;
    }
}

// The parameters are taken by value so that the coroutine's own frame keeps them alive across
// every suspension; `item` and the references handed to `follow_copy` point into that frame. A
// failed item gets an error event and the batch goes on, whereas a departed client ends it without
// "complete".
asio::awaitable<void> run_batch(http::StreamSink& sink, QueueStartRequest request, asio::any_io_executor files,
                                std::shared_ptr<Shutdown> shutdown) {
    const auto log = logger("queue");
    log->info("Queue started: {} items", request.items.size());
    log->debug("Radarr mapping: '{}' -> '{}'", request.radarr_remote_prefix, request.radarr_local_prefix);
    log->debug("Sonarr mapping: '{}' -> '{}'", request.sonarr_remote_prefix, request.sonarr_local_prefix);
    for (const CopyItem& item : request.items) {
        // Asked before each item so that no further copy begins once nobody is listening.
        if (sink.client_gone()) co_return;
        const std::string dest = destination_path(item, request.preserve_structure);
        const std::string src = source_path(item, request);
        log->info("[{}] src_raw='{}' -> src='{}' -> dest='{}'", item.label, item.src_path, src, dest);
        if (!co_await sink.send(start_event(item))) co_return;
        // The refusal is the starting value and is replaced only when the destination passes the
        // check below. A refused item therefore still sends its start event, then an error event,
        // and nothing is copied for it.
        std::optional<CopyResult> result =
            CopyResult{.success = false, .skipped = false, .error = "Destination is outside the destination folder: " + dest};
        if (destination_stays_inside(item, request.preserve_structure))
            result = co_await follow_copy(sink, item, src, dest, request.skip_existing, request.verify_copies, files,
                                          shutdown);
        // Read back once flushed: the panel shows this phase apart from the copy.
        if (result && result->content_hash && !sink.client_gone()) {
            // Sent before the read-back begins, so the phase shows while it runs. Only a result
            // that carries a hash gets here.
            if (!co_await sink.send(verify_event(item.id))) co_return;
            // A fault replaces the successful result, so the item ends in an error event instead
            // of "done" even though the file has been written.
            if (auto fault = co_await services::verify_copy(files, dest, *result->content_hash))
                result = CopyResult::failed(std::move(*fault));
        }
        // Subtitles follow a successful video, after any read-back. Their failure takes over the
        // item's result, so one item still ends in a single outcome event.
        if (result && result->success && request.copy_subtitles && !sink.client_gone())
            if (auto failure = co_await services::copy_subtitles(files, src, dest, request.skip_existing,
                                                                request.verify_copies, shutdown))
                result = CopyResult::failed(std::move(*failure));
        // Must stay ahead of the lines below, which dereference `result`: it is empty when
        // `follow_copy` saw the client leave.
        if (!result || sink.client_gone()) co_return;
        // Tested before `success`, so a skipped item is logged as skipped whatever its success
        // flag says.
        if (result->skipped)
            log->info("[{}] SKIPPED (file exists at dest)", item.label);
        else if (result->success)
            log->info("[{}] DONE", item.label);
        else
            log->error("[{}] ERROR: {}", item.label, result->error);
        if (!co_await sink.send(outcome_event(item.id, *result))) co_return;
    }
    co_await sink.send(complete_event());
}

// The body is decoded before the stream opens, so a bad one is refused with 422 and copies nothing.
asio::awaitable<http::Reply> start_batch(QueueStartRequest request, asio::any_io_executor files,
                                         std::shared_ptr<Shutdown> shutdown) {
    // Nothing is copied yet: the reply carries a callable, and the batch starts when that is
    // invoked with the sink. The callable is not mutable, so `run_batch` receives copies of the
    // captures and does not rely on the callable's lifetime.
    co_return http::StreamReply{"text/event-stream; charset=utf-8",
                                {},
                                [request = std::move(request), files, shutdown](http::StreamSink& sink) {
                                    return run_batch(sink, request, files, shutdown);
                                }};
}

}  // namespace

void register_queue(http::RouteGroup group, const AppContext& context) {
    // On the worker pool: a sleeping drive can take seconds to answer its first stat.
    group.blocking<http::Body<QueueStartRequest>>(
        Verb::post, "/check", [](http::RequestContext&, const QueueStartRequest& request) -> http::Reply {
            return record_response(check_batch(request));
        })
        .doc("What a batch would copy and skip", http::answer<QueueCheckResponse>());
    // Copies run on their own executor when the context has one and otherwise share the worker
    // pool. The handler captures the executor and the shutdown handle by value, so it holds no
    // reference to `context`.
    group.async<http::Body<QueueStartRequest>>(
        Verb::post, "/start",
        [files = context.copies ? context.copies : context.worker, shutdown = context.shutdown](http::RequestContext&, const QueueStartRequest& request) {
            return start_batch(request, files, shutdown);
        })
        .doc("Copy a batch, answered as a stream of progress events",
             http::answer_text("text/event-stream", "Progress events until the batch completes"));
}

}  // namespace wayfold::routers
