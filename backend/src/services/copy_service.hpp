// One file copied to its destination in 1 MiB chunks, with a progress report after each chunk.
#pragma once
#include "shutdown.hpp"

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace wayfold::services {

inline constexpr std::size_t CHUNK_SIZE = 1048576;

// The outcome of one copy: copied (success), skipped (success and skipped) or failed (error set).
struct CopyResult {
    bool success = false;
    bool skipped = false;
    std::string error;

    static CopyResult copied() { return {true, false, {}}; }
    static CopyResult skip() { return {true, true, {}}; }
    static CopyResult failed(std::string error) { return {false, false, std::move(error)}; }
};

// Called on the caller's executor with (bytes copied so far, total), once per chunk, in order.
// A callback that throws fails the copy with its text.
using ProgressCallback = std::function<void(std::int64_t copied, std::int64_t total)>;

// Copies `src` (UTF-8 path) over `dest`, creating its missing folders, and completes with the
// outcome. With `skip_existing`, a destination of the source's size is left as it is.
//
// The bytes move on `files` (a worker pool), so the caller's event loop never waits on a drive.
// The copy runs at most one chunk ahead of the progress calls: a busy loop holds it back. A
// destination is reported copied only once it is flushed to its drive.
//
// Ordinary failures (missing source, unreadable or unwritable file, full drive, a destination
// that is the source itself) are failed results. A destination folder that cannot be created
// throws: the operation itself failed (the destination drive is absent, for instance).
//
// Once `shutdown` is requested the copy stops before its next chunk, removes the destination it
// was writing (a file never reported copied must not look whole) and throws ShutdownError.
boost::asio::awaitable<CopyResult> copy_file_with_progress(boost::asio::any_io_executor files, std::string src,
                                                           std::string dest, ProgressCallback on_progress = {},
                                                           bool skip_existing = false,
                                                           std::shared_ptr<Shutdown> shutdown = {});

}  // namespace wayfold::services
