// A batch's items run one after another through the copy pipeline, each told to the batch's
// listener as it starts, moves, is read back and ends. Who listens (a client's stream, or the
// backend's own record of the batch) is the listener's business.
#pragma once
#include "core/shutdown.hpp"
#include "services/batch_control.hpp"
#include "services/convert/converter.hpp"
#include "services/copy_service.hpp"
#include "services/queue/queue_request.hpp"

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>

#include <cstddef>
#include <memory>
#include <optional>
#include <span>
#include <string>

namespace wayfold::queue {

// Each call answers false once nobody listens any more: the item under way then runs to its end
// unwatched and no later one starts.
class BatchListener {
public:
    virtual ~BatchListener() = default;
    virtual boost::asio::awaitable<bool> started(std::size_t index) = 0;
    virtual boost::asio::awaitable<bool> progressed(std::size_t index, const services::CopyProgress& progress) = 0;
    virtual boost::asio::awaitable<bool> verifying(std::size_t index) = 0;
    // ffmpeg has started on the item; its progress follows the conversion.
    virtual boost::asio::awaitable<bool> converting(std::size_t index) = 0;
    // Asked before an item's end is logged: a listener that has gone hears of it no more.
    virtual bool listening() const = 0;
    virtual boost::asio::awaitable<bool> ended(std::size_t index, const services::ItemResult& result) = 0;
    // `stopped` says why the batch did not run through.
    virtual boost::asio::awaitable<void> completed(const std::optional<std::string>& stopped) = 0;
};

struct BatchSetup {
    boost::asio::any_io_executor files;  // the pool that moves the bytes
    std::shared_ptr<Shutdown> shutdown;
    std::shared_ptr<services::BatchStop> stop;
    std::shared_ptr<services::CopyActivity> activity;
    // The quality other than "original" the batch converts to; empty: every file as it is.
    std::shared_ptr<const convert::Converter> converter;
};

enum class RunEnd { completed, listener_left };

// Runs the request's items at `order` (indexes into request.items), in that order, on the caller's
// executor. Throws ShutdownError when the process stops under a copy.
boost::asio::awaitable<RunEnd> run_items(const QueueStartRequest& request, std::span<const std::size_t> order,
                                         const BatchSetup& setup, BatchListener& listener);

}  // namespace wayfold::queue
