// The copy queue: POST /api/queue/check and /preflight (what a batch would do), POST /start (a
// batch run for the client that reads its stream of progress events), POST /batch and /resume (a
// batch the backend owns), GET /batch, /events and /history (that batch, its events by number and
// the last batches), POST /stop, GET /activity (what is still being written).
#include "app/routers/routers.hpp"
#include "core/async.hpp"
#include "core/error_kinds.hpp"
#include "core/json/records.hpp"
#include "core/logging.hpp"
#include "core/platform/memory.hpp"
#include "services/copy_service.hpp"
#include "services/queue/batch_check.hpp"
#include "services/queue/batch_home.hpp"
#include "services/queue/batch_runner.hpp"
#include "services/queue/queue_events.hpp"
#include "services/queue/queue_request.hpp"

#include <memory>
#include <numeric>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace wayfold::routers {

namespace asio = boost::asio;
using http::Verb;
using namespace queue;

namespace {

// What the queue's requests share: the running batches, to stop them, the copies in flight, and
// the batch the backend owns.
struct QueueState {
    // Both are made with the state and handed to streamed batches and to the batch home alike, so
    // a stop or a look at the activity goes through one object for both kinds of batch.
    std::shared_ptr<services::Batches> batches = std::make_shared<services::Batches>();
    std::shared_ptr<services::CopyActivity> activity = std::make_shared<services::CopyActivity>();
    // Null until register_queue sets it, before it registers a route; the handlers use it without
    // a check.
    std::shared_ptr<BatchHome> home;
};

// A batch run for the client of POST /api/queue/start: each event written to its stream as it
// happens; a client that leaves is noticed at the item's next report or result.
class StreamListener : public BatchListener {
public:
    // Keeps references alone, so the sink and the request must outlive the listener. The index in
    // each call below is a position in request.items, not an item's id.
    StreamListener(http::StreamSink& sink, const QueueStartRequest& request) : sink_(sink), request_(request) {}

    // The client is looked for first, so an item whose client has already left gives false without
    // a start event being written. Otherwise the result is that of the send, as in the other
    // reports.
    asio::awaitable<bool> started(std::size_t index) override {
        if (sink_.client_gone()) co_return false;
        co_return co_await sink_.send(start_event(request_.items[index]));
    }
    asio::awaitable<bool> progressed(std::size_t index, const services::CopyProgress& progress) override {
        co_return co_await sink_.send(progress_event(request_.items[index].id, progress));
    }
    asio::awaitable<bool> verifying(std::size_t index) override {
        co_return co_await sink_.send(verify_event(request_.items[index].id));
    }
    asio::awaitable<bool> converting(std::size_t index) override {
        co_return co_await sink_.send(convert_event(request_.items[index].id));
    }
    bool listening() const override { return !sink_.client_gone(); }
    asio::awaitable<bool> ended(std::size_t index, const services::ItemResult& result) override {
        co_return co_await sink_.send(outcome_event(request_.items[index].id, result));
    }
    // stopped holds the reason or is empty. The result of the send is dropped, since no item is
    // left for it to hold back.
    asio::awaitable<void> completed(const std::optional<std::string>& stopped) override {
        co_await sink_.send(complete_event(stopped));
    }

private:
    http::StreamSink& sink_;
    const QueueStartRequest& request_;
};

// What a streamed batch needs, held by value or by shared pointer: the route returns its reply
// before the stream runs, so nothing here may point into the request it was called with.
struct StreamedBatch {
    QueueStartRequest request;
    asio::any_io_executor files;
    std::shared_ptr<Shutdown> shutdown;
    std::shared_ptr<QueueState> state;
    std::shared_ptr<const convert::Converter> converter;
};

// Runs the posted batch inside its stream and ends when run_items does. This is a coroutine with
// reference parameters, so the sink and the reply's handler, which owns the batch, must both live
// until it finishes.
asio::awaitable<void> stream_batch(http::StreamSink& sink, const StreamedBatch& batch) {
    // Held until the stream ends and by each copy until it does: a copy that outlives its stream
    // can still be stopped.
    const BatchSetup setup{batch.files, batch.shutdown, batch.state->batches->begin(), batch.state->activity,
                           batch.converter};
    // A streamed batch takes its items in the order posted: three items give the indexes 0, 1, 2.
    // An empty batch gives an empty order and still goes through run_items.
    std::vector<std::size_t> order(batch.request.items.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    StreamListener listener(sink, batch.request);
    co_await run_items(batch.request, order, setup, listener);
}

// The last batches that ended, newest first, written one by one as each is read.
asio::awaitable<void> stream_history(http::StreamSink& sink, std::shared_ptr<BatchHome> home,
                                     asio::any_io_executor worker) {
    // The batch under way is not history yet, so its id is noted once and passed over in the loop.
    // With none running this is empty, which equals no id, and nothing is skipped.
    const std::optional<std::int64_t> running =
        home->running() ? std::optional(home->current(false)->id) : std::nullopt;
    const BatchStore& store = home->store();
    const auto ids = co_await run_blocking(worker, [&] { return store.ids(); });
    // The answer is one JSON object sent in pieces: for batches A and B the sends are
    // {"batches":[A, then ,B, then ]}. Each record is sent before the next is loaded, so the whole
    // history is not in memory at once.
    std::string piece = "{\"batches\":[";
    std::size_t sent = 0;
    bool listening = true;
    for (const std::int64_t id : ids) {
        if (id == running) continue;
        // sent counts batches written, not ids looked at, so the running one and those that gave
        // no batch take no place in the limit. Testing before the load spares reading one batch
        // too many.
        if (sent == KEPT_BATCHES) break;
        const auto batch = co_await run_blocking(worker, [&] { return store.load(id); });
        if (!batch) continue;
        piece += (sent++ == 0 ? "" : ",") + json::write(batch->record);
        listening = co_await sink.send(std::exchange(piece, {}));
        if (!listening) break;
    }
    // When no batch was sent, piece still holds the opening text and this gives {"batches":[]}.
    // After a failed send nothing more is written, but the memory is still given back below.
    if (listening) co_await sink.send(piece + "]}");
    // Each batch was read whole on a worker: megabytes the workers' pools would keep otherwise.
    co_await run_blocking(worker, [] { platform::return_free_memory(); });
}

// What the routes convert with.
struct Conversions {
    std::shared_ptr<services::SettingsStore> settings;
    std::shared_ptr<convert::FfmpegTools> ffmpeg;
    asio::any_io_executor worker;

    // The request with its quality: the storage setting's when it names none.
    QueueStartRequest with_quality(QueueStartRequest request) const {
        // The routes read *request.quality straight after this call, which relies on it being
        // filled here. A quality named in the request wins over the saved one.
        if (!request.quality) request.quality = settings->current()->storage.quality;
        return request;
    }
    // Blocking the first time for each ffmpeg setting (its test encodes). Nothing to convert with
    // at "original".
    std::shared_ptr<const convert::Converter> converter(Quality quality) const {
        // Null stands for no conversion and is passed on as it is, to check_batch and to the
        // batches alike. Otherwise the storage settings are those current at this call, whatever
        // quality was asked.
        if (quality == Quality::original) return nullptr;
        return std::make_shared<const convert::Converter>(ffmpeg, settings->current()->storage, quality);
    }
    // For the async routes, which must not hold up the event loop with the first test encodes. The
    // task uses this, so the Conversions must live until the await ends; the route's closure holds
    // it.
    asio::awaitable<std::shared_ptr<const convert::Converter>> converter_on_worker(Quality quality) const {
        co_return co_await run_blocking(worker, [this, quality] { return converter(quality); });
    }
};

http::Reply stop_batches(QueueState& state, const QueueStopRequest& request) {
    // Both stops must be asked whatever the first returns, so its result is kept aside and
    // stop_all stands first in the condition. With owned true and stop_all false the request still
    // succeeds. If !owned were tested first, stop_all would not be called whenever the home had a
    // batch to stop.
    const bool owned = state.home->stop(request.when);
    if (!state.batches->stop_all(request.when) && !owned) throw Conflict("No copy is running");
    logger("queue")->info("Stop requested: {}", json::detail::enum_name(request.when));
    return record_response(QueueStopResponse{});
}

}  // namespace

void register_queue(http::RouteGroup group, const AppContext& context) {
    // Copies run on their own executor when the context has one; without it they share the worker
    // pool with the blocking requests.
    const asio::any_io_executor files = context.copies ? context.copies : context.worker;
    const auto state = std::make_shared<QueueState>();
    const Conversions conversions{context.settings, context.ffmpeg, context.worker};
    // The folder lies beside the settings file: settings at /config/config.json give
    // /config/batches. The home takes the state's own activity and batches objects, so the state
    // must exist first.
    state->home = std::make_shared<BatchHome>(context.settings->path().parent_path() / "batches",
                                              HomeSetup{files, context.shutdown, state->activity, state->batches});
    // On the worker pool: a sleeping drive can take seconds to answer its first stat.
    group
        .blocking<http::Body<QueueStartRequest>>(
            Verb::post, "/check",
            [conversions](http::RequestContext&, const QueueStartRequest& posted) -> http::Reply {
                const QueueStartRequest request = conversions.with_quality(posted);
                const auto converter = conversions.converter(*request.quality);
                return record_response(check_batch(request, converter.get()));
            })
        .doc("What a batch would copy and skip", http::answer<QueueCheckResponse>());
    group
        .blocking<http::Body<QueueStartRequest>>(
            Verb::post, "/preflight",
            [conversions](http::RequestContext&, const QueueStartRequest& posted) -> http::Reply {
                const QueueStartRequest request = conversions.with_quality(posted);
                const auto converter = conversions.converter(*request.quality);
                return record_response(preflight(request, converter.get()));
            })
        .doc("What would make each item fail on its destination's file system, before a byte is copied",
             http::answer<PreflightResponse>());
    // The body is decoded before the stream opens, so a bad one is refused with 422 and copies nothing.
    group
        .async<http::Body<QueueStartRequest>>(
            Verb::post, "/start",
            [files, conversions, shutdown = context.shutdown, state](
                http::RequestContext&, const QueueStartRequest& posted) -> asio::awaitable<http::Reply> {
                QueueStartRequest request = conversions.with_quality(posted);
                // The quality is read here, before the request is moved into the stream's batch.
                // The converter is made before the reply is, so a failure to make it is raised
                // while no stream is open yet.
                auto converter = co_await conversions.converter_on_worker(*request.quality);
                co_return http::StreamReply{
                    "text/event-stream; charset=utf-8",
                    {},
                    [batch = StreamedBatch{std::move(request), files, shutdown, state, std::move(converter)}](
                        http::StreamSink& sink) { return stream_batch(sink, batch); }};
            })
        .doc(
            "Copy a batch for this client, answered as a stream of progress events; a client that leaves stops it "
            "after the file under way",
            http::answer_events<QueueEvent>(
                "Progress events until the batch completes. Each is \"data: \", one JSON object and an empty "
                "line; \"complete\" comes once, at the end, and carries \"stopped\", the reason, when the batch "
                "did not run to its end: \"Stopped on request\", or \"The drive that held <dest_dir> is no longer "
                "there\"."));
    group
        .async<http::Body<QueueStartRequest>>(
            Verb::post, "/batch",
            [state, conversions](http::RequestContext&,
                                 const QueueStartRequest& posted) -> asio::awaitable<http::Reply> {
                QueueStartRequest request = conversions.with_quality(posted);
                auto converter = co_await conversions.converter_on_worker(*request.quality);
                co_return record_response(
                    BatchStarted{co_await state->home->start(std::move(request), std::move(converter))});
            })
        .doc(
            "Start a batch the backend owns: it runs to its end whoever follows it, and is kept in the config folder "
            "as it goes",
            http::answer<BatchStarted>(), {ErrorKind::conflict, ErrorKind::disk});
    group
        .async(Verb::post, "/resume",
               [state, conversions](http::RequestContext&) -> asio::awaitable<http::Reply> {
                   // The quality comes from the home, not from the storage setting, so changing
                   // that setting in between does not alter how the rest is converted. The
                   // converter's other storage settings are the current ones.
                   auto converter = co_await conversions.converter_on_worker(state->home->last_quality());
                   co_return record_response(BatchStarted{co_await state->home->resume(std::move(converter))});
               })
        .doc("Run the last batch's items not yet done, an interrupted copy continued from its part file",
             http::answer<BatchStarted>(), {ErrorKind::not_found, ErrorKind::conflict, ErrorKind::disk});
    group
        .async<http::Query<BatchQuery>>(
            Verb::get, "/batch",
            [state](http::RequestContext&, const BatchQuery& query) -> asio::awaitable<http::Reply> {
                const auto record = state->home->current(query.items);
                if (!record) throw NotFound(std::string(NO_BATCH));
                co_return record_response(*record);
            })
        .doc("The running batch, else the last one, with each item's outcome or progress", http::answer<BatchRecord>(),
             {ErrorKind::not_found});
    group
        .async<http::Query<EventsQuery>>(
            Verb::get, "/events",
            [state](http::RequestContext&, const EventsQuery& query) -> asio::awaitable<http::Reply> {
                // Refused before the stream opens: a listener that must read the batch again is told
                // so by the status.
                auto log = state->home->events_for(query.batch, query.after);
                co_return http::StreamReply{
                    "text/event-stream; charset=utf-8", {}, [log, after = query.after](http::StreamSink& sink) {
                        // The callbacks hold the sink by reference, so it must outlive follow.
                        // after was copied into the handler because query belongs to the request,
                        // which the stream may outlive.
                        return log->follow(
                            after, [&sink](std::string text) { return sink.send(std::move(text)); },
                            [&sink] { return sink.client_gone(); });
                    }};
            })
        .doc("The current batch's events numbered above `after`, then each as it comes, until it completes",
             http::answer_events<BatchEvent>(
                 "The events of POST /api/queue/start, each with its number \"seq\" as its last member, and "
                 "\"stopping\" when a stop is asked. 410 when `batch` is no longer the current one or the events "
                 "after `after` are no longer kept: read GET /api/queue/batch again and follow from its seq."),
             {ErrorKind::not_found, ErrorKind::gone});
    group
        .async(Verb::get, "/history",
               [state, worker = context.worker](http::RequestContext&) -> asio::awaitable<http::Reply> {
                   co_return http::StreamReply{
                       "application/json", {}, [home = state->home, worker](http::StreamSink& sink) {
                           return stream_history(sink, home, worker);
                       }};
               })
        .doc("The last batches that ended, newest first, each with its items", http::answer<BatchHistory>());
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
                   // Streamed batches and the home were both given this activity object, so one
                   // list covers them.
                   co_return record_response(QueueActivity{state->activity->list()});
               })
        .doc("The copies still being written, watched or not; empty once a drive may be removed",
             http::answer<QueueActivity>());
}

}  // namespace wayfold::routers
