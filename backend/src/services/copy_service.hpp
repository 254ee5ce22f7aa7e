// One queued item copied to its destination: the file in 1 MiB chunks with a report after each,
// read back when asked, its subtitles beside it, each written under a temporary name and renamed
// into place only once whole.
#pragma once
#include "core/shutdown.hpp"
#include "services/batch_control.hpp"
#include "services/convert/encode.hpp"
#include "services/preflight.hpp"

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace wayfold::services {

inline constexpr std::size_t CHUNK_SIZE = 1048576;

enum class Outcome {
    copied,
    skipped,     // the destination already held the file
    failed,      // this item only: the batch goes on
    stopped,     // stopped on request between two chunks; its unfinished file removed
    drive_gone,  // the destination drive is no longer there: no later item can succeed
};

struct ItemResult {
    Outcome outcome = Outcome::failed;
    std::string message;  // for failed, stopped and drive_gone: the text the person reads
    bool operator==(const ItemResult&) const = default;
};

inline constexpr std::string_view STOPPED_MESSAGE = "Stopped: the unfinished copy was removed";
// A stop that comes once the video is in place, before its subtitles are.
inline constexpr std::string_view SUBTITLES_STOPPED_MESSAGE =
    "Stopped: the video is on the drive; its subtitles were not all copied";

// Sent after each chunk: the bytes in place so far and the total (the source's size when the copy
// began, so a source that changes meanwhile gives counts above it or a last count below it). The
// bytes a part file kept from an earlier copy holds count only once compared with the source's.
//
// While ffmpeg converts, `total` is the estimated size and `copied` its share done, by the time
// converted against the duration.
struct CopyProgress {
    std::int64_t copied = 0;
    std::int64_t total = 0;
    bool converting = false;
    double speed = 0;                // converting: times real time (0 before ffmpeg tells it)
    std::int64_t seconds_left = -1;  // converting: -1 before it can be told
    bool operator==(const CopyProgress&) const = default;
};

// ffmpeg has started on the item.
struct Converting {
    bool operator==(const Converting&) const = default;
};

// The copy is on its drive and is being read back to compare it with its source.
struct Verifying {
    bool operator==(const Verifying&) const = default;
};

// An item under way as its watcher sees it: reports in order, then the result. The copy runs at
// most a chunk or two ahead of the reports read. A watcher that drops its feed leaves: the item
// carries on to its end, unreported, and never waits for it.
class ItemFeed {
public:
    using Event = std::variant<CopyProgress, Verifying, Converting, ItemResult>;
    struct Channel;

    explicit ItemFeed(std::shared_ptr<Channel> channel) : channel_(std::move(channel)) {}
    ItemFeed(ItemFeed&&) noexcept = default;
    ItemFeed& operator=(ItemFeed&&) = delete;
    ~ItemFeed();

    // The next report, or the result, after which nothing follows. Throws ShutdownError when the
    // process stops under the copy.
    boost::asio::awaitable<Event> next();

private:
    std::shared_ptr<Channel> channel_;
};

struct CopyJob {
    std::string id;
    std::string label;
    std::string src;                   // on this machine (UTF-8)
    std::string dest_dir;              // the destination folder, an absolute path
    std::vector<std::string> folders;  // the folders below dest_dir, made where missing
    std::string name;                  // the file's name in the last of them
    std::string dest;                  // the whole destination path, as messages name it
    // Set: the video is converted on the way into `name`; `original_name` is where the file as it
    // is would go, which counts as the item's copy for "skip existing" too.
    std::shared_ptr<const convert::ConvertJob> convert;
    std::string original_name;
};

struct ItemCopyOptions {
    boost::asio::any_io_executor loop;   // where the feed is read
    boost::asio::any_io_executor files;  // the worker pool that moves the bytes
    bool skip_existing = false;          // a destination file of the source's size stays as it is
    bool verify = false;                 // read each copy back and compare it by hash
    bool copy_subtitles = false;         // the subtitles beside the source travel with it
    std::shared_ptr<Shutdown> shutdown;
    std::shared_ptr<BatchStop> stop;           // optional
    std::shared_ptr<const DriveWatch> drives;  // optional
    std::shared_ptr<CopyActivity> activity;    // optional
};

// Starts the item and returns the feed that follows it.
//
// The folders below dest_dir are opened one by one, none followed if it is a link; a link at the
// file's own name is replaced by the copy, never written through. The drive is checked against
// `drives` before anything is created and again before the copy takes its final name. Every
// failure is the item's result; none ends the feed otherwise.
ItemFeed copy_item(CopyJob job, ItemCopyOptions options);

}  // namespace wayfold::services
