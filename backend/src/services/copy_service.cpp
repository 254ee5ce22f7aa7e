#include "services/copy_service.hpp"

#include "async.hpp"
#include "platform/copy_file.hpp"
#include "services/verify.hpp"

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/experimental/concurrent_channel.hpp>
#include <boost/asio/use_awaitable.hpp>

#include <filesystem>
#include <memory>
#include <optional>
#include <utility>

namespace wayfold::services {

namespace asio = boost::asio;
namespace fs = std::filesystem;

using ConcurrentChannel = asio::experimental::concurrent_channel<void(std::exception_ptr, CopyFeed::Event)>;

// Thread-safe: the worker hands reports over from the pool, the watcher reads them on the loop.
struct CopyFeed::Channel : ConcurrentChannel {
    using ConcurrentChannel::ConcurrentChannel;

    // Nobody reads any more: a send waiting for room completes, and later ones do not wait.
    // (Cancelling must come first: a closed channel no longer tells its waiting sends apart.)
    void shut() {
        cancel();
        close();
    }
};

CopyFeed::~CopyFeed() {
    if (channel_) channel_->shut();
}

asio::awaitable<CopyFeed::Event> CopyFeed::next() {
    auto [failure, event] = co_await channel_->async_receive(asio::as_tuple(asio::use_awaitable));
    if (!failure) co_return std::move(event);
    try {
        std::rethrow_exception(failure);
    } catch (const boost::system::system_error& error) {
        // Only a process that is stopping shuts the channel while its watcher still reads.
        if (error.code().category() == asio::experimental::error::get_channel_category()) throw ShutdownError();
        throw;
    }
}

namespace {

using Channel = CopyFeed::Channel;

// The copy's own state. The file and the counts belong to whichever side holds the turn: the
// worker while a chunk run goes, the loop between runs.
struct Transfer {
    std::shared_ptr<Channel> channel;
    std::shared_ptr<Shutdown> shutdown;
    std::unique_ptr<platform::FileCopy> file;
    std::int64_t total = 0;
    std::int64_t copied = 0;
    bool watched = true;  // cleared once a report finds nobody reading
    std::unique_ptr<ContentHash> hash;  // set when the bytes are to be hashed on their way

    bool stopping() const { return shutdown && shutdown->requested(); }
};

// On the worker: an outcome reached before any byte moved, or both files open.
std::optional<CopyResult> open_transfer(Transfer& transfer, const std::string& src, const std::string& dest,
                                        bool skip_existing) {
    if (transfer.stopping()) throw ShutdownError();
    const fs::path from = platform::utf8_path(src);
    const fs::path to = platform::utf8_path(dest);
    const auto source = platform::path_info(from);
    if (!source) return CopyResult::failed("Source file not found: " + src);
    // Before the size comparison: a FIFO or a device has no size that says anything. A folder is
    // refused with the system's own text when it is opened.
    std::error_code ec;
    const fs::file_type kind = fs::status(from, ec).type();
    if (kind != fs::file_type::regular && kind != fs::file_type::directory)
        return CopyResult::failed("Source is not a regular file: " + src);
    if (skip_existing && kind == fs::file_type::regular) {
        const auto existing = platform::path_info(to);
        if (existing && existing->size == source->size) return CopyResult::skip();
    }
    // Throws past the result: a destination drive that is absent is not one file's failure.
    if (to.has_parent_path()) fs::create_directories(to.parent_path());
    transfer.total = source->size;
    try {
        transfer.file = std::make_unique<platform::FileCopy>(from, to);
        if (transfer.hash)
            transfer.file->observe([hash = transfer.hash.get()](const char* data, std::size_t size) {
                hash->update(data, size);
            });
    } catch (const std::exception& error) {
        return CopyResult::failed(error.what());
    }
    return std::nullopt;
}

enum class Pause { end_of_source, hand_back, reader_behind, shutdown };

// A worker keeps a copy for this many chunks at most before it hands the turn back, so that other
// blocking work queued on the pool runs even when every worker is copying.
constexpr int CHUNKS_PER_TURN = 16;

// On the worker: chunk after chunk, each report handed to the channel, until the source ends, the
// turn is over, or the channel is full. The full channel's report is left in `pending` for the loop
// to wait with, so that a worker never blocks on the reader.
Pause copy_chunks(Transfer& t, std::optional<CopyProgress>& pending) {
    for (int chunk = 0; chunk < CHUNKS_PER_TURN; ++chunk) {
        if (t.stopping()) return Pause::shutdown;
        const std::size_t n = t.file->copy_chunk(CHUNK_SIZE);
        if (n == 0) return Pause::end_of_source;
        t.copied += static_cast<std::int64_t>(n);
        const CopyProgress report{t.copied, t.total};
        if (t.watched && !t.channel->try_send(std::exception_ptr(), report)) {
            pending = report;
            return Pause::reader_behind;
        }
    }
    return Pause::hand_back;
}

// Waits for room; a reader that has left, or a process that is stopping, is not waited for: false.
asio::awaitable<bool> hand_over(Channel& channel, std::exception_ptr failure, CopyFeed::Event event) {
    auto [ec] = co_await channel.async_send(std::move(failure), std::move(event), asio::as_tuple(asio::use_awaitable));
    co_return !ec;
}

asio::awaitable<CopyResult> copy(Transfer& t, const asio::any_io_executor& files, const std::string& src,
                                 const std::string& dest, bool skip_existing) {
    std::optional<CopyResult> outcome =
        co_await run_blocking(files, [&] { return open_transfer(t, src, dest, skip_existing); });
    if (outcome) co_return std::move(*outcome);

    try {
        std::optional<CopyProgress> pending;
        Pause pause = Pause::hand_back;
        while (pause == Pause::hand_back || pause == Pause::reader_behind) {
            pause = co_await run_blocking(files, [&] { return copy_chunks(t, pending); });
            if (pending) t.watched = co_await hand_over(*t.channel, nullptr, *std::exchange(pending, std::nullopt));
        }
        if (pause == Pause::shutdown) {
            co_await run_blocking(files, [&] {
                t.file.reset();
                std::error_code ignored;
                fs::remove(platform::utf8_path(dest), ignored);
            });
            throw ShutdownError();
        }
        co_await run_blocking(files, [&] { t.file->finish(); });
        CopyResult copied = CopyResult::copied();
        if (t.hash) copied.content_hash = t.hash->digest();
        co_return copied;
    } catch (const ShutdownError&) {
        throw;
    } catch (const std::exception& error) {
        outcome = CopyResult::failed(error.what());
    }
    // Closing may wait on the drive as well.
    co_await run_blocking(files, [&] { t.file.reset(); });
    co_return std::move(*outcome);
}

// The copy, then its outcome or failure as the channel's last message.
asio::awaitable<void> copy_and_report(std::shared_ptr<Transfer> transfer, asio::any_io_executor files,
                                      std::string src, std::string dest, bool skip_existing) {
    // A copy that waits for room is woken when the process stops, so that the stop never waits on
    // a reader.
    const auto hold = transfer->shutdown ? transfer->shutdown->hold([weak = std::weak_ptr(transfer->channel)] {
        if (const auto channel = weak.lock()) channel->shut();
    })
                                         : nullptr;
    std::exception_ptr failure;
    CopyFeed::Event last;
    try {
        last = co_await copy(*transfer, files, src, dest, skip_existing);
    } catch (...) {
        failure = std::current_exception();
    }
    co_await hand_over(*transfer->channel, failure, std::move(last));
}

}  // namespace

CopyFeed copy_file_with_progress(const asio::any_io_executor& loop, asio::any_io_executor files, std::string src,
                                 std::string dest, bool skip_existing, std::shared_ptr<Shutdown> shutdown,
                                 bool hash_content) {
    // Room for one report: with the one a waiting worker holds, the copy is at most two chunks ahead.
    auto channel = std::make_shared<Channel>(loop, 1);
    auto transfer = std::make_shared<Transfer>(Transfer{channel, std::move(shutdown), {}, 0, 0});
    if (hash_content) transfer->hash = std::make_unique<ContentHash>();
    spawn_detached(loop, copy_and_report(std::move(transfer), std::move(files), std::move(src), std::move(dest),
                                         skip_existing),
                   "A copy");
    return CopyFeed(std::move(channel));
}

}  // namespace wayfold::services
