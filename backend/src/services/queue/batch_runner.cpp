/*
 * Runs a batch's items strictly one after another on the caller's executor and reports each step
 * to the listener. For each index, run_items calls run_one, which plans the item, tells the
 * listener it has started and hands the copy to follow_copy. Planning that reads the source, and
 * building the drive watch, go to the pool in setup.files. The result travels back up as an
 * optional: nullopt means the listener has gone, and the batch then ends without completed being
 * called.
 */
#include "services/queue/batch_runner.hpp"

#include "core/async.hpp"
#include "core/logging.hpp"
#include "services/queue/item_plan.hpp"

#include <boost/asio/this_coro.hpp>

#include <variant>
#include <vector>

namespace wayfold::queue {

namespace asio = boost::asio;
using services::ItemResult;
using services::Outcome;

namespace {

constexpr std::string_view STOPPED_ON_REQUEST = "Stopped on request";

// The item copied and followed: its result, or nullopt once the listener has left (the item then
// runs to its end unwatched). The process stopping under the copy throws here.
asio::awaitable<std::optional<ItemResult>> follow_copy(std::size_t index, services::CopyJob job,
                                                       services::ItemCopyOptions options, BatchListener& listener) {
    services::ItemFeed feed = services::copy_item(std::move(job), std::move(options));
    while (true) {
        services::ItemFeed::Event event = co_await feed.next();
        // The result goes back without a listener call here: run_items logs it first and then
        // passes it to ended.
        if (auto* result = std::get_if<ItemResult>(&event)) co_return std::move(*result);
        bool listening = true;
        if (const auto* report = std::get_if<services::CopyProgress>(&event))
            listening = co_await listener.progressed(index, *report);
        else if (std::holds_alternative<services::Converting>(event))
            listening = co_await listener.converting(index);
        else
            listening = co_await listener.verifying(index);
        if (!listening) co_return std::nullopt;
    }
}

// A conversion is planned from the source as it is now, on the pool (its facts are cached).
asio::awaitable<ItemPlan> planned(const CopyItem& item, const QueueStartRequest& request, const BatchSetup& setup) {
    // Without a converter the plan looks at nothing on the drives, so it is worked out right here;
    // with one, ffprobe may read the source, which would hold up the event loop.
    if (!setup.converter) co_return plan_item(item, request, {.source = false});
    const convert::Converter* converter = setup.converter.get();
    co_return co_await run_blocking(setup.files, [&] { return plan_item(item, request, {.source = true}, converter); });
}

// The item planned, told as started and copied: its result, or nullopt once the listener has left.
asio::awaitable<std::optional<ItemResult>> run_one(std::size_t index, const QueueStartRequest& request,
                                                   const BatchSetup& setup,
                                                   const std::shared_ptr<const services::DriveWatch>& drives,
                                                   BatchListener& listener) {
    const CopyItem& item = request.items[index];
    const ItemPlan plan = co_await planned(item, request, setup);
    logger("queue")->info("[{}] src_raw='{}' -> src='{}' -> dest='{}'", item.label, item.src_path, plan.src, plan.dest);
    // Told before a refusal is returned, so a refused item still gives the listener a start and
    // then an end.
    if (!co_await listener.started(index)) co_return std::nullopt;
    if (plan.refusal) co_return plan.refusal;
    const asio::any_io_executor loop = co_await asio::this_coro::executor;
    services::ItemCopyOptions options{
        loop,       setup.files, request.skip_existing, request.verify_copies, request.copy_subtitles, setup.shutdown,
        setup.stop, drives,      setup.activity};
    co_return co_await follow_copy(index, copy_job(item, plan, request.preserve_structure, setup.converter.get()),
                                   std::move(options), listener);
}

// Whatever is neither skipped nor copied is logged as an error with its message, stopped and
// drive_gone included.
void log_outcome(const CopyItem& item, const ItemResult& result) {
    const auto log = logger("queue");
    if (result.outcome == Outcome::skipped)
        log->info("[{}] SKIPPED (file exists at dest)", item.label);
    else if (result.outcome == Outcome::copied)
        log->info("[{}] DONE", item.label);
    else
        log->error("[{}] ERROR: {}", item.label, result.message);
}

}  // namespace

asio::awaitable<RunEnd> run_items(const QueueStartRequest& request, std::span<const std::size_t> order,
                                  const BatchSetup& setup, BatchListener& listener) {
    const auto log = logger("queue");
    log->info("Queue started: {} items", order.size());
    log->debug("Radarr mapping: '{}' -> '{}'", request.radarr_remote_prefix, request.radarr_local_prefix);
    log->debug("Sonarr mapping: '{}' -> '{}'", request.sonarr_remote_prefix, request.sonarr_local_prefix);
    // One drive watch is built for the whole batch and shared by its items. An item whose
    // destination folder has a fault adds no folder here; its refusal comes when it is planned.
    std::vector<std::string> folders;
    for (const std::size_t index : order)
        if (!destination_folder_fault(request.items[index])) folders.push_back(request.items[index].dest_dir);
    const auto drives =
        co_await run_blocking(setup.files, [&] { return std::make_shared<const services::DriveWatch>(folders); });
    std::optional<std::string> stopped;
    for (const std::size_t index : order) {
        // Asked between items, so a stop that arrives while an item finishes starts no other: with
        // order 4, 2, 7 and a stop during 4, items 2 and 7 are not started and completed gets the
        // reason.
        if (setup.stop->requested()) {
            stopped = STOPPED_ON_REQUEST;
            break;
        }
        const CopyItem& item = request.items[index];
        const std::optional<ItemResult> result = co_await run_one(index, request, setup, drives, listener);
        if (!result || !listener.listening()) co_return RunEnd::listener_left;
        log_outcome(item, *result);
        if (!co_await listener.ended(index, *result)) co_return RunEnd::listener_left;
        // Only these two outcomes end the batch early; after a failed item the next one runs. They
        // are looked at after ended, so the listener hears of the item before it hears of the
        // batch.
        if (result->outcome == Outcome::stopped) stopped = STOPPED_ON_REQUEST;
        if (result->outcome == Outcome::drive_gone) stopped = result->message;
        if (stopped) break;
    }
    if (stopped) log->info("Queue stopped: {}", *stopped);
    co_await listener.completed(stopped);
    co_return RunEnd::completed;
}

}  // namespace wayfold::queue
