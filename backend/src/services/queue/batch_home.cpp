/*
 * Takes one batch at a time from request to kept record. start plans a new batch's items and
 * resume picks the unfinished ones of the last batch; both hand a list of item indexes to
 * begin_run, which saves the batch, opens its journal and detaches run. While run_items copies, a
 * Listener carries the news into current_, the journal and the event log, and finish stores the
 * ended batch. starting_ covers the waits before a run and running_ the run itself, so together
 * they keep a second batch out.
 */
#include "services/queue/batch_home.hpp"

#include "core/async.hpp"
#include "core/error_kinds.hpp"
#include "core/logging.hpp"
#include "services/queue/batch_runner.hpp"
#include "services/queue/item_plan.hpp"
#include "services/queue/queue_events.hpp"

#include <boost/asio/this_coro.hpp>

#include <algorithm>
#include <numeric>
#include <utility>

namespace wayfold::queue {

namespace asio = boost::asio;
using services::ItemResult;
using services::Outcome;

namespace {

// A record has no outcome of its own for a drive that went away: it is kept as failed.
ItemOutcome outcome_of(Outcome outcome) {
    switch (outcome) {
        case Outcome::copied: return ItemOutcome::copied;
        case Outcome::skipped: return ItemOutcome::skipped;
        case Outcome::stopped: return ItemOutcome::stopped;
        case Outcome::failed:
        case Outcome::drive_gone: break;
    }
    return ItemOutcome::failed;
}

// A journal that cannot be written costs the batch its memory across a restart, not its copies.
template <class F>
void keep_going(F&& write) {
    try {
        write();
    } catch (const std::exception& error) {
        logger("queue")->warn("The batch's journal could not be written: {}", error.what());
    }
}

}  // namespace

// The record of the running batch, told to its listeners and its journal as the items go.
class BatchHome::Listener : public BatchListener {
public:
    explicit Listener(BatchHome& home) : home_(home) {}

    asio::awaitable<bool> started(std::size_t index) override {
        BatchItem& item = this->item(index);
        item.outcome = ItemOutcome::copying;
        item.copied_bytes = 0;
        item.message.reset();
        item.verifying = false;
        item.converting.reset();
        // A line handed to the system: no wait for the disk (flush_due).
        keep_going([&] { home_.store_.journal_start(index, home_.log_->next_seq()); });
        home_.log_->publish(start_event(request().items[index], home_.log_->next_seq()));
        co_return true;
    }

    asio::awaitable<bool> progressed(std::size_t index, const services::CopyProgress& progress) override {
        BatchItem& item = this->item(index);
        item.copied_bytes = progress.copied;
        home_.log_->publish(progress_event(item.id, progress, home_.log_->next_seq()));
        co_return true;
    }

    asio::awaitable<bool> converting(std::size_t index) override {
        BatchItem& item = this->item(index);
        item.converting = true;
        home_.log_->publish(convert_event(item.id, home_.log_->next_seq()));
        co_return true;
    }

    asio::awaitable<bool> verifying(std::size_t index) override {
        BatchItem& item = this->item(index);
        item.verifying = true;
        item.converting.reset();
        home_.log_->publish(verify_event(item.id, home_.log_->next_seq()));
        co_return true;
    }

    bool listening() const override { return true; }

    asio::awaitable<bool> ended(std::size_t index, const ItemResult& result) override {
        BatchItem& item = this->item(index);
        item.outcome = outcome_of(result.outcome);
        item.verifying.reset();
        item.converting.reset();
        // Progress may end below the total, or above it when the total was an estimate: 650 of 700
        // becomes 700, while 720 of 700 stays 720.
        if (item.outcome == ItemOutcome::copied) item.copied_bytes = std::max(item.copied_bytes, item.total_bytes);
        if (item.outcome == ItemOutcome::skipped) item.copied_bytes = 0;
        if (!result.message.empty()) item.message = result.message;
        keep_going([&] { home_.store_.journal_end(index, item, home_.log_->next_seq()); });
        // The flush may wait for the disk, so it runs on the files pool. keep_going sits inside
        // the worker's call: a failed flush is logged and the outcome event still goes out.
        if (home_.store_.flush_due())
            co_await run_blocking(home_.setup_.files, [&] { keep_going([&] { home_.store_.flush_journal(); }); });
        home_.log_->publish(outcome_event(item.id, result, home_.log_->next_seq()));
        co_return true;
    }

    asio::awaitable<void> completed(const std::optional<std::string>& stopped) override {
        co_await home_.finish(stopped);
    }

private:
    // The record's items and the request's share their indexes: start builds one per request item
    // in the same order, and resume passes on the original positions.
    BatchItem& item(std::size_t index) { return home_.current_->record.items[index]; }
    const QueueStartRequest& request() const { return home_.current_->request; }

    BatchHome& home_;
};

BatchHome::BatchHome(std::filesystem::path folder, HomeSetup setup)
    : setup_(std::move(setup)), store_(std::move(folder)) {
    const auto ids = store_.ids();
    // The next id lies above both the first listed one and the loaded batch's: 7 and 9 give 10.
    if (!ids.empty()) next_id_ = ids.front() + 1;
    current_ = store_.load_last();
    if (current_) {
        next_id_ = std::max(next_id_, current_->record.id + 1);
        // Event numbers go on from the kept seq; the log is closed at once, as no run publishes
        // into it.
        log_ = std::make_shared<EventLog>(current_->record.seq);
        log_->close();
    }
}

void BatchHome::refuse_if_running() const {
    if (running_ || starting_ || setup_.batches->any_running()) throw Conflict(std::string(BATCH_RUNNING));
}

asio::awaitable<std::int64_t> BatchHome::start(QueueStartRequest request,
                                               std::shared_ptr<const convert::Converter> converter) {
    refuse_if_running();
    starting_ = true;
    StoredBatch batch;
    try {
        batch.record.id = next_id_;
        batch.record.started_at = utc_now();
        // The worker reads request by reference, so it is moved into the batch only after this
        // wait.
        batch.record.items = co_await run_blocking(setup_.files, [&] {
            std::vector<BatchItem> items;
            items.reserve(request.items.size());
            for (const CopyItem& item : request.items) {
                const ItemPlan plan = plan_item(item, request, {}, converter.get());
                BatchItem& kept = items.emplace_back(BatchItem{item.id, item.label, plan.dest, plan.written_size()});
                if (plan.converted()) kept.convert = plan.conversion->rung;
            }
            return items;
        });
    } catch (...) {
        // Left set, starting_ would refuse every later start. current_ and next_id_ are still
        // untouched here, so the last batch stays current and the next attempt takes the same id.
        starting_ = false;
        throw;
    }
    ++next_id_;
    converter_ = std::move(converter);
    batch.request = std::move(request);
    current_ = std::move(batch);
    log_ = std::make_shared<EventLog>();
    std::vector<std::size_t> order(current_->record.items.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    co_return co_await begin_run(std::move(order));
}

Quality BatchHome::last_quality() const {
    return current_ ? current_->request.quality.value_or(Quality::original) : Quality::original;
}

asio::awaitable<std::int64_t> BatchHome::resume(std::shared_ptr<const convert::Converter> converter) {
    if (!current_) throw NotFound(std::string(NO_BATCH));
    refuse_if_running();
    BatchRecord& record = current_->record;
    if (record.state == BatchState::done) throw Conflict("The last batch ran to its end: nothing is left to resume");
    std::vector<std::size_t> order;
    // Failed items are not run again: with copied, failed, stopped and pending, the order is 2, 3.
    for (std::size_t i = 0; i < record.items.size(); ++i)
        if (record.items[i].outcome == ItemOutcome::pending || record.items[i].outcome == ItemOutcome::stopped)
            order.push_back(i);
    if (order.empty()) throw Conflict("The last batch has nothing left to copy");
    starting_ = true;
    converter_ = std::move(converter);
    for (const std::size_t i : order) {
        record.items[i].outcome = ItemOutcome::pending;
        record.items[i].message.reset();
        record.items[i].copied_bytes = 0;
    }
    record.ended_at.reset();
    record.stopped.reset();
    // The numbering continues across the runs of one batch, so a listener that has seen event 41
    // can go on asking for what follows 41.
    log_ = std::make_shared<EventLog>(log_ ? log_->last_seq() : record.seq);
    logger("queue")->info("Batch {} resumed: {} items left", record.id, order.size());
    co_return co_await begin_run(std::move(order));
}

// The plan is kept before anything is copied: a backend that stops from here on finds it again.
asio::awaitable<std::int64_t> BatchHome::begin_run(std::vector<std::size_t> order) {
    // Expects current_ and log_ set and starting_ true; starting_ is cleared whether the save
    // works or not.
    BatchRecord& record = current_->record;
    record.state = BatchState::running;
    record.stop_requested = false;
    record.seq = log_->last_seq();
    tally(record);
    try {
        co_await run_blocking(setup_.files, [&] {
            store_.save(*current_);
            store_.open_journal(record.id);
        });
    } catch (const std::exception& error) {
        // Unlike a journal write during the run, a failed save ends the attempt. The batch stays
        // current as failed, so resume can try it again.
        starting_ = false;
        record.state = BatchState::failed;
        throw DiskError(std::string("The batch could not be kept in the config folder: ") + error.what());
    }
    // stop_ has to exist before running_ is set, as stop() uses it whenever running_ is true.
    stop_ = std::make_shared<services::BatchStop>();
    running_ = true;
    starting_ = false;
    spawn_detached(co_await asio::this_coro::executor, run(std::move(order)), "A batch");
    co_return record.id;
}

asio::awaitable<void> BatchHome::run(std::vector<std::size_t> order) {
    // The run is detached from the call that began it, so it holds its own reference to the home.
    const auto self = shared_from_this();
    Listener listener(*this);
    const BatchSetup setup{setup_.files, setup_.shutdown, stop_, setup_.activity, converter_};
    std::optional<std::string> failure;
    try {
        co_await run_items(current_->request, order, setup, listener);
        co_return;
    } catch (const ShutdownError&) {
        // Left as its journal tells it: the next start finds it interrupted.
        log_->close();
        co_return;
    } catch (const std::exception& error) {
        // A coroutine cannot co_await inside a catch handler, so the message is carried out and
        // finish is called below.
        failure = error.what();
    }
    logger("queue")->error("Batch {} failed: {}", current_->record.id, *failure);
    co_await finish(failure);
}

// The batch is told as ended only once that is kept: until then it runs, and no other may start.
asio::awaitable<void> BatchHome::finish(const std::optional<std::string>& stopped) {
    // Works on a copy, so that current() goes on showing a running batch while the worker saves
    // this one.
    StoredBatch ended = *current_;
    BatchRecord& record = ended.record;
    // An item cut off midway becomes stopped, which lets resume pick it up.
    for (BatchItem& item : record.items)
        if (item.outcome == ItemOutcome::copying) item.outcome = ItemOutcome::stopped;
    // No reason means done; with a reason, the batch is stopped if a stop was requested and failed
    // if not.
    record.state = !stopped ? BatchState::done : stop_->requested() ? BatchState::stopped : BatchState::failed;
    record.stopped = stopped;
    record.stop_requested = false;
    record.ended_at = utc_now();
    record.seq = log_->next_seq();  // the "complete" event's
    tally(record);
    co_await run_blocking(setup_.files, [&] {
        // When save throws, close_journal is not reached; the batch still ends in memory.
        keep_going([&] {
            store_.save(ended);
            store_.close_journal(record.id);
        });
    });
    current_ = std::move(ended);
    log_->publish(complete_event(stopped, current_->record.seq));
    log_->close();
    // No wait lies between these two lines, so stop() cannot find running_ true with stop_ gone.
    stop_.reset();
    running_ = false;
}

bool BatchHome::stop(services::StopWhen when) {
    if (!running_) return false;
    stop_->request(when);
    current_->record.stop_requested = true;
    log_->publish(stopping_event(when, log_->next_seq()));
    return true;
}

std::optional<BatchRecord> BatchHome::current(bool items) const {
    if (!current_) return std::nullopt;
    const BatchRecord& kept = current_->record;
    BatchRecord record = items ? kept : without_items(kept);
    // The kept record's seq and sums are set when a run begins and ends, not as its items go, so
    // both are worked out here. The tally reads kept.items because record may have been copied
    // without them.
    if (log_) record.seq = log_->last_seq();
    tally(record, kept.items);
    return record;
}

std::shared_ptr<EventLog> BatchHome::events_for(std::optional<std::int64_t> batch, std::int64_t after) const {
    if (!current_) throw NotFound(std::string(NO_BATCH));
    if (batch && *batch != current_->record.id)
        throw Gone("Batch " + std::to_string(*batch) + " is no longer the current one: read /api/queue/batch again");
    if (!log_->after(after))
        throw Gone("The events after " + std::to_string(after) +
                   " are no longer kept: read /api/queue/batch again and follow from its seq");
    return log_;
}

}  // namespace wayfold::queue
