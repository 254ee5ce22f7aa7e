/*
 * Keeps track of running batches and of copies being written through weak references: whoever does
 * the work holds the shared handle, and dropping it ends the listing with no call to unregister. A
 * mutex guards each list, while stop flags and byte counts are atomics used outside it. DriveWatch
 * stands apart: it records the destination folders once and later compares the disk with that
 * record.
 */
#include "services/batch_control.hpp"

#include "core/platform/drive_identity.hpp"
#include "core/platform/paths.hpp"

#include <algorithm>
#include <filesystem>

namespace wayfold::services {

std::shared_ptr<BatchStop> Batches::begin() {
    auto stop = std::make_shared<BatchStop>();
    std::lock_guard lock(mutex_);
    // Finished batches are swept out here alone; the other methods step over expired entries, so
    // the list stays short without a removal call.
    std::erase_if(batches_, [](const auto& batch) { return batch.expired(); });
    batches_.push_back(stop);
    return stop;
}

bool Batches::stop_all(BatchStop::When when) {
    std::lock_guard lock(mutex_);
    bool any = false;
    for (const auto& batch : batches_)
        if (const auto stop = batch.lock()) {
            // Requests only add up: after `now`, a later `after_current` leaves the `now` flag
            // set.
            stop->request(when);
            any = true;
        }
    return any;
}

bool Batches::any_running() {
    std::lock_guard lock(mutex_);
    return std::ranges::any_of(batches_, [](const auto& batch) { return !batch.expired(); });
}

DriveWatch::DriveWatch(const std::vector<std::string>& dest_dirs) {
    for (const std::string& dir : dest_dirs) {
        if (seen_.contains(dir)) continue;
        const auto path = platform::utf8_path(dir);
        std::error_code ec;
        const auto nearest = platform::nearest_existing_folder(path);
        // With the error code, a folder that cannot be looked at counts as not existing instead of
        // throwing.
        seen_[dir] =
            Seen{std::filesystem::exists(path, ec), nearest ? std::optional(nearest->file_system) : std::nullopt};
    }
}

std::optional<std::string> DriveWatch::gone(const std::string& dest_dir) const {
    const auto seen = seen_.find(dest_dir);
    if (seen == seen_.end()) return std::nullopt;
    const auto path = platform::utf8_path(dest_dir);
    std::error_code ec;
    const bool exists = std::filesystem::exists(path, ec);
    const auto nearest = platform::nearest_existing_folder(path);
    // Recorded on file system 7 and now nearest to a folder on 1: moved. With no file system
    // recorded, only the folder's disappearance counts.
    const bool moved = seen->second.file_system && (!nearest || nearest->file_system != *seen->second.file_system);
    if ((seen->second.existed && !exists) || moved) return "The drive that held " + dest_dir + " is no longer there";
    return std::nullopt;
}

std::shared_ptr<CopyActivity::Entry> CopyActivity::add(std::string id, std::string label, std::string dest_path,
                                                       std::int64_t total) {
    auto entry = std::make_shared<Entry>();
    entry->id = std::move(id);
    entry->label = std::move(label);
    entry->dest_path = std::move(dest_path);
    entry->total = total;
    // The entry is filled before it is listed, so list() reads its texts and total unchanged; only
    // `copied` moves afterwards.
    std::lock_guard lock(mutex_);
    std::erase_if(entries_, [](const auto& known) { return known.expired(); });
    entries_.push_back(entry);
    return entry;
}

std::vector<CopyInFlight> CopyActivity::list() const {
    std::vector<CopyInFlight> copies;
    std::lock_guard lock(mutex_);
    for (const auto& known : entries_)
        if (const auto entry = known.lock())
            copies.push_back({entry->id, entry->label, entry->dest_path, entry->copied.load(), entry->total});
    return copies;
}

}  // namespace wayfold::services
