// The batch the backend owns: started, run to its end whoever listens, told to its listeners as
// numbered events, kept in the config folder as it goes, found again after a restart, resumed.
// One runs at a time. Used on the event loop; the files are read and written on a worker.
#pragma once
#include "core/shutdown.hpp"
#include "services/batch_control.hpp"
#include "services/convert/converter.hpp"
#include "services/queue/batch_record.hpp"
#include "services/queue/batch_store.hpp"
#include "services/queue/event_log.hpp"

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <vector>

namespace wayfold::queue {

struct HomeSetup {
    boost::asio::any_io_executor files;  // the pool that moves the bytes and writes the records
    std::shared_ptr<Shutdown> shutdown;
    std::shared_ptr<services::CopyActivity> activity;
    // The batches run for clients' streams (POST /api/queue/start), which a batch of the home's
    // may not run beside. A copy of theirs that outlives its stream counts while it writes.
    std::shared_ptr<services::Batches> batches;
};

inline constexpr std::string_view BATCH_RUNNING = "A batch is already running: stop it or wait for its end";
inline constexpr std::string_view NO_BATCH = "No batch has run yet";

class BatchHome : public std::enable_shared_from_this<BatchHome> {
public:
    // Blocking: reads the last batch kept in `folder`; one that was running is now interrupted.
    BatchHome(std::filesystem::path folder, HomeSetup setup);

    // The new batch's id, once its plan is kept; Conflict while a batch runs. `converter`: what
    // the request's quality converts with, when it is not "original".
    boost::asio::awaitable<std::int64_t> start(QueueStartRequest request,
                                               std::shared_ptr<const convert::Converter> converter = nullptr);
    // The last batch's items not yet done, run again as that batch: NotFound without one, Conflict
    // while a batch runs or when nothing is left. Its converter is made for last_quality().
    boost::asio::awaitable<std::int64_t> resume(std::shared_ptr<const convert::Converter> converter = nullptr);
    // The quality the last batch was asked for.
    Quality last_quality() const;
    // Stops the running batch, its listeners told; false when none runs.
    bool stop(services::StopWhen when);

    // The running batch, else the last one; without `items`, all of it but its items.
    std::optional<BatchRecord> current(bool items = true) const;
    bool running() const { return running_; }
    // The current batch's events, for a listener that follows batch `batch` (any when nullopt)
    // after `after`: NotFound without a batch, Gone when it is another batch or those events are
    // no longer kept.
    std::shared_ptr<EventLog> events_for(std::optional<std::int64_t> batch, std::int64_t after) const;

    // For the history, read on a worker: the kept batches, and the running one's id to leave out.
    const BatchStore& store() const { return store_; }

private:
    class Listener;
    boost::asio::awaitable<void> run(std::vector<std::size_t> order);
    boost::asio::awaitable<std::int64_t> begin_run(std::vector<std::size_t> order);
    boost::asio::awaitable<void> finish(const std::optional<std::string>& stopped);
    void refuse_if_running() const;

    HomeSetup setup_;
    BatchStore store_;
    std::optional<StoredBatch> current_;
    std::shared_ptr<EventLog> log_;
    std::shared_ptr<services::BatchStop> stop_;
    std::shared_ptr<const convert::Converter> converter_;
    bool running_ = false;
    bool starting_ = false;
    std::int64_t next_id_ = 1;
};

}  // namespace wayfold::queue
