#include "services/copy_service.hpp"

#include "async.hpp"
#include "platform/copy_file.hpp"

#include <boost/asio/post.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>

#include <atomic>
#include <filesystem>
#include <memory>
#include <optional>
#include <type_traits>

namespace wayfold::services {

namespace asio = boost::asio;
namespace fs = std::filesystem;

namespace {

// What the copying thread and the caller's executor share while the bytes move. The file and
// the counts belong to whichever side holds the turn; the hand-overs go through the executors.
struct Transfer {
    Transfer(asio::any_io_executor loop, ProgressCallback on_progress, std::shared_ptr<Shutdown> shutdown)
        : loop(std::move(loop)), on_progress(std::move(on_progress)), shutdown(std::move(shutdown)) {}

    bool stopping() const { return shutdown && shutdown->requested(); }

    asio::any_io_executor loop;
    ProgressCallback on_progress;
    std::shared_ptr<Shutdown> shutdown;
    std::unique_ptr<platform::FileCopy> file;
    std::int64_t total = 0;
    std::int64_t copied = 0;
    std::int64_t reported = 0;               // reports posted to the loop
    std::atomic<std::int64_t> delivered{0};  // reports the loop has run
    std::atomic<bool> callback_failed{false};
    std::string callback_error;  // written on the loop, read there
};

// Steps 1 to 5 on the worker: an outcome reached before any byte moved, or both files open.
std::optional<CopyResult> open_transfer(Transfer& transfer, const std::string& src, const std::string& dest,
                                        bool skip_existing) {
    if (transfer.stopping()) throw ShutdownError();
    const fs::path from = platform::utf8_path(src);
    const fs::path to = platform::utf8_path(dest);
    const auto source = platform::path_info(from);
    if (!source) return CopyResult::failed("Source file not found: " + src);
    if (skip_existing) {
        const auto existing = platform::path_info(to);
        if (existing && existing->size == source->size) return CopyResult::skip();
    }
    // Throws past the result: a destination drive that is absent is not one file's failure.
    if (to.has_parent_path()) fs::create_directories(to.parent_path());
    transfer.total = source->size;
    try {
        transfer.file = std::make_unique<platform::FileCopy>(from, to);
    } catch (const std::exception& error) {
        return CopyResult::failed(error.what());
    }
    return std::nullopt;
}

void deliver(Transfer& transfer, std::int64_t copied) {
    if (!transfer.callback_failed.load(std::memory_order_relaxed)) {
        try {
            transfer.on_progress(copied, transfer.total);
        } catch (const std::exception& error) {
            transfer.callback_error = error.what();
            transfer.callback_failed.store(true, std::memory_order_release);
        }
    }
    transfer.delivered.fetch_add(1, std::memory_order_release);
}

enum class Pause { end_of_source, hand_back, callback_failed, shutdown };

// A worker keeps a copy for this many chunks at most before it hands the turn back, so that other
// blocking work queued on the pool runs even when every worker is copying.
constexpr int CHUNKS_PER_TURN = 16;

// On the worker: chunk after chunk, each report posted to the loop, until the source ends, the
// turn is over, or the loop falls more than one report behind. The copy then hands the turn back
// instead of waiting here, so a worker never blocks on the loop.
Pause copy_chunks(const std::shared_ptr<Transfer>& transfer) {
    Transfer& t = *transfer;
    for (int chunk = 0; chunk < CHUNKS_PER_TURN; ++chunk) {
        if (t.callback_failed.load(std::memory_order_acquire)) return Pause::callback_failed;
        if (t.stopping()) return Pause::shutdown;
        if (t.reported - t.delivered.load(std::memory_order_acquire) > 1) return Pause::hand_back;
        const std::size_t n = t.file->copy_chunk(CHUNK_SIZE);
        if (n == 0) return Pause::end_of_source;
        t.copied += static_cast<std::int64_t>(n);
        if (t.on_progress) {
            ++t.reported;
            asio::post(t.loop, [transfer, copied = t.copied] { deliver(*transfer, copied); });
        }
    }
    return Pause::hand_back;
}

}  // namespace

asio::awaitable<CopyResult> copy_file_with_progress(asio::any_io_executor files, std::string src, std::string dest,
                                                    ProgressCallback on_progress, bool skip_existing,
                                                    std::shared_ptr<Shutdown> shutdown) {
    const auto hold = shutdown ? shutdown->hold() : nullptr;
    const asio::any_io_executor loop = co_await asio::this_coro::executor;
    auto transfer = std::make_shared<Transfer>(loop, std::move(on_progress), std::move(shutdown));
    std::optional<CopyResult> outcome =
        co_await run_blocking(files, [&] { return open_transfer(*transfer, src, dest, skip_existing); });
    if (outcome) co_return std::move(*outcome);

    std::optional<CopyResult> failure;
    try {
        // Back on the loop after a pause, every report posted before it has run: one queue, in order.
        Pause pause = Pause::hand_back;
        while (pause == Pause::hand_back) pause = co_await run_blocking(files, [&] { return copy_chunks(transfer); });
        if (pause == Pause::shutdown) {
            co_await run_blocking(files, [&] {
                transfer->file.reset();
                std::error_code ignored;
                fs::remove(platform::utf8_path(dest), ignored);
            });
            throw ShutdownError();
        }
        if (transfer->callback_failed.load(std::memory_order_acquire))
            failure = CopyResult::failed(transfer->callback_error);
        else
            co_await run_blocking(files, [&] { transfer->file->finish(); });
    } catch (const ShutdownError&) {
        throw;
    } catch (const std::exception& error) {
        failure = CopyResult::failed(error.what());
    }
    if (!failure) co_return CopyResult::copied();
    // Closing may wait on the drive as well.
    co_await run_blocking(files, [&] { transfer->file.reset(); });
    co_return std::move(*failure);
}

}  // namespace wayfold::services
