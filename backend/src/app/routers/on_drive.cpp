/*
 * Turns a catalogue file into the item the queue would copy, and asks the queue's own functions
 * for its source and destination. The constructor judges the destination folder once, and place()
 * reuses that verdict for each file. A refused folder or item leaves the destination empty, while
 * the id and source are still filled in.
 */
#include "app/routers/on_drive.hpp"

#include "core/platform/separators.hpp"
#include "services/queue/queue_request.hpp"

namespace wayfold::routers {

std::string queued_relative_path(std::string_view file_path, std::size_t depth) {
    const auto names = platform::path_names(file_path, platform::ANY_SEPARATORS);
    // Five names at depth 3 start at index 2, so the last three are joined. With no more names
    // than depth the subtraction is avoided and all are kept.
    const std::size_t first = names.size() > depth ? names.size() - depth : 0;
    std::string joined;
    for (std::size_t i = first; i < names.size(); ++i) {
        if (i > first) joined += '/';
        joined += names[i];
    }
    return joined;
}

DrivePlaces::DrivePlaces(const StorageConfig& storage, std::string id_prefix, std::string dest_dir, std::size_t depth)
    : storage_(storage),
      id_prefix_(std::move(id_prefix)),
      dest_dir_(std::move(dest_dir)),
      depth_(depth),
      folder_refused_(queue::destination_folder_fault(queue::CopyItem{.dest_dir = dest_dir_}).has_value()) {}

DrivePlaces DrivePlaces::movies(const StorageConfig& storage) { return {storage, "movie-", storage.movies_path, 2}; }

DrivePlaces DrivePlaces::episodes(const StorageConfig& storage) { return {storage, "ep-", storage.tv_path, 3}; }

// A destination the queue refuses to write is never one the file is found at.
services::DrivePlace DrivePlaces::place(std::int64_t id, const std::string& file_path) const {
    const queue::CopyItem item{id_prefix_ + std::to_string(id), "", file_path, dest_dir_,
                               queued_relative_path(file_path, depth_)};
    services::DrivePlace place{id, queue::source_path(item, storage_), {}};
    const bool preserve = storage_.preserve_structure;
    if (!folder_refused_ && queue::destination_stays_inside(item, preserve) &&
        !queue::destination_names(item, preserve).empty())
        place.destination = queue::destination_path(item, preserve);
    return place;
}

}  // namespace wayfold::routers
