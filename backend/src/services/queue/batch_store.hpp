// The batches as the config folder keeps them, in a folder of their own: one file per batch
// ("<id>.json", replaced whole), and beside the running one its journal ("<id>.journal"), to which
// each item's start and end are added. A backend that stopped in the middle of a batch finds what
// it had done there: all of it after a crash of the process (the lines are with the system at
// once), all but the last second or so after one of the system (the journal is flushed to the
// disk at most once a second; the items it lost are copied again, each file whole or not at all).
#pragma once
#include "core/platform/files.hpp"
#include "services/queue/batch_record.hpp"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace wayfold::queue {

// The ended batches kept, the last one included.
inline constexpr std::size_t KEPT_BATCHES = 20;

// Blocking throughout; one batch runs at a time, and its owner alone writes.
class BatchStore {
public:
    explicit BatchStore(std::filesystem::path folder);

    // The kept batches' ids, newest first.
    std::vector<std::int64_t> ids() const;
    // Nothing when the file is missing or unreadable (logged).
    std::optional<StoredBatch> load(std::int64_t id) const;
    // A batch that was running is read with its journal and saved as interrupted.
    std::optional<StoredBatch> load_last();

    void save(const StoredBatch& batch);
    // The running batch's journal, started afresh.
    void open_journal(std::int64_t id);
    void journal_start(std::size_t index);
    void journal_end(std::size_t index, const BatchItem& item);
    // Whether the journal was last flushed to the disk a second or more ago.
    bool flush_due() const;
    void flush_journal();
    // The batch has ended and is saved whole: its journal goes, and batches beyond the kept ones.
    void close_journal(std::int64_t id);

private:
    std::filesystem::path file_of(std::int64_t id, const char* suffix) const;
    void trim();

    std::filesystem::path folder_;
    std::unique_ptr<platform::AppendFile> journal_;
    std::chrono::steady_clock::time_point flushed_;
};

// What the record of a batch the backend stopped under says of it and its item under way.
inline constexpr std::string_view INTERRUPTED_REASON = "The backend stopped while the batch ran";
inline constexpr std::string_view INTERRUPTED_ITEM =
    "Interrupted: the backend stopped during this copy; resuming continues it";

}  // namespace wayfold::queue
