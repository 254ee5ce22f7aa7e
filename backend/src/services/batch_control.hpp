// What the copy queue shares between a batch, its copies and the requests about them: a stop asked
// for, the drives as they were when the batch began, and the copies still being written.
#pragma once
#include <boost/describe.hpp>

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace wayfold::services {

// "now" stops the copy under way between two chunks and removes its unfinished file;
// "after_current" lets it end. Either way no later item starts.
enum class StopWhen { now, after_current };
BOOST_DESCRIBE_ENUM(StopWhen, now, after_current)

class BatchStop {
public:
    using When = StopWhen;
    void request(When when) {
        requested_.store(true);
        if (when == When::now) now_.store(true);
    }
    bool requested() const { return requested_.load(); }
    bool now() const { return now_.load(); }

private:
    std::atomic<bool> requested_{false}, now_{false};
};

// The running batches, for POST /api/queue/stop. A batch counts as running while its stream or its
// last copy goes on.
class Batches {
public:
    std::shared_ptr<BatchStop> begin();
    // Asks every running batch to stop; false when none runs.
    bool stop_all(BatchStop::When when);
    bool any_running();

private:
    std::mutex mutex_;
    std::vector<std::weak_ptr<BatchStop>> batches_;
};

// The drives of a batch as they were when it began: for each destination folder, whether it existed
// and the file system of its nearest existing folder. Built and asked on a worker (each look is a
// blocking call to a drive).
class DriveWatch {
public:
    explicit DriveWatch(const std::vector<std::string>& dest_dirs);
    // "The drive that held <dest_dir> is no longer there" once a folder that existed is gone, or
    // once the nearest existing folder lies on another file system (the drive was unmounted and
    // its mount point left behind as an empty folder of the system disk); nullopt otherwise.
    std::optional<std::string> gone(const std::string& dest_dir) const;

private:
    struct Seen {
        bool existed = false;
        std::optional<std::uint64_t> file_system;
    };
    std::map<std::string, Seen> seen_;
};

// One copy being written, watched or not, as GET /api/queue/activity reports it.
struct CopyInFlight {
    std::string id;
    std::string label;
    std::string dest_path;
    std::int64_t copied_bytes = 0;
    std::int64_t total_bytes = 0;
};
BOOST_DESCRIBE_STRUCT(CopyInFlight, (), (id, label, dest_path, copied_bytes, total_bytes))

// The copies being written, watched or not. Each registers while it writes and counts its bytes.
class CopyActivity {
public:
    struct Entry {
        std::string id, label, dest_path;
        std::int64_t total = 0;
        std::atomic<std::int64_t> copied{0};
    };
    // Listed until the returned handle goes.
    std::shared_ptr<Entry> add(std::string id, std::string label, std::string dest_path, std::int64_t total);
    std::vector<CopyInFlight> list() const;

private:
    mutable std::mutex mutex_;
    std::vector<std::weak_ptr<Entry>> entries_;
};

}  // namespace wayfold::services
