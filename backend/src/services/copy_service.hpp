// One file copied to its destination in 1 MiB chunks, with a progress report after each chunk.
#pragma once
#include "shutdown.hpp"

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <variant>

namespace wayfold::services {

inline constexpr std::size_t CHUNK_SIZE = 1048576;

// The outcome of one copy: copied (success), skipped (success and skipped) or failed (error set).
struct CopyResult {
    bool success = false;
    bool skipped = false;
    std::string error;
    std::optional<std::uint64_t> content_hash;  // of the bytes written, when asked for

    static CopyResult copied() { return {true, false, {}}; }
    static CopyResult skip() { return {true, true, {}}; }
    static CopyResult failed(std::string error) { return {false, false, std::move(error)}; }
};

// Sent after each chunk: the bytes copied so far and the total (the source's size when the copy
// began, so a source that changes meanwhile gives counts above it or a last count below it).
struct CopyProgress {
    std::int64_t copied = 0;
    std::int64_t total = 0;
    bool operator==(const CopyProgress&) const = default;
};

// A copy under way as its watcher sees it: one report per chunk, in order, then the outcome.
// The copy runs at most a chunk or two ahead of the reports read. A watcher that drops its feed
// leaves: the copy carries on to its end, unreported, and never waits for it.
class CopyFeed {
public:
    using Event = std::variant<CopyProgress, CopyResult>;
    struct Channel;

    explicit CopyFeed(std::shared_ptr<Channel> channel) : channel_(std::move(channel)) {}
    CopyFeed(CopyFeed&&) noexcept = default;
    CopyFeed& operator=(CopyFeed&&) = delete;
    ~CopyFeed();

    // The next report, or the outcome, after which nothing follows. A failure of the operation
    // itself (below) is thrown here instead.
    boost::asio::awaitable<Event> next();

private:
    std::shared_ptr<Channel> channel_;
};

// Starts copying `src` (UTF-8 path) over `dest`, creating its missing folders, and returns the feed
// that follows it on `loop`. With `skip_existing`, a destination of the source's size is left as it
// is, and the outcome comes without a report.
//
// The bytes move on `files` (a worker pool), so the loop never waits on a drive, and a worker
// never waits on the loop. A destination is reported copied only once it is flushed to its drive.
//
// Ordinary failures (missing source, unreadable or unwritable file, full drive, a destination
// that is the source itself) are failed results. A destination folder that cannot be created
// fails the operation itself (the destination drive is absent, for instance).
//
// Once `shutdown` is requested the copy stops before its next chunk, removes the destination it
// was writing (a file never reported copied must not look whole), and the feed throws
// ShutdownError.
//
// With `hash_content`, a copied outcome carries the xxHash of the bytes written, taken as they
// pass, to compare with the copy read back.
CopyFeed copy_file_with_progress(const boost::asio::any_io_executor& loop, boost::asio::any_io_executor files,
                                 std::string src, std::string dest, bool skip_existing = false,
                                 std::shared_ptr<Shutdown> shutdown = {}, bool hash_content = false);

}  // namespace wayfold::services
