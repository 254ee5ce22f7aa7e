#include "app/routers/on_drive.hpp"

#include "app/queue/queue_request.hpp"
#include "core/platform/separators.hpp"

namespace wayfold::routers {

namespace {

// A destination the queue refuses to write is never one the file is found at.
services::DrivePlace place_of(std::int64_t id, const queue::CopyItem& item, const StorageConfig& storage) {
    services::DrivePlace place{id, queue::source_path(item, storage), {}};
    if (!queue::destination_folder_fault(item) && queue::destination_stays_inside(item, storage.preserve_structure) &&
        !queue::destination_names(item, storage.preserve_structure).empty())
        place.destination = queue::destination_path(item, storage.preserve_structure);
    return place;
}

}  // namespace

std::string queued_relative_path(std::string_view file_path, std::size_t depth) {
    const auto names = platform::path_names(file_path, platform::ANY_SEPARATORS);
    const std::size_t first = names.size() > depth ? names.size() - depth : 0;
    std::string joined;
    for (std::size_t i = first; i < names.size(); ++i) {
        if (i > first) joined += '/';
        joined += names[i];
    }
    return joined;
}

services::DrivePlace movie_place(std::int64_t id, const std::string& file_path, const StorageConfig& storage) {
    return place_of(
        id, {"movie-" + std::to_string(id), "", file_path, storage.movies_path, queued_relative_path(file_path, 2)},
        storage);
}

services::DrivePlace episode_place(std::int64_t id, const std::string& file_path, const StorageConfig& storage) {
    return place_of(
        id, {"ep-" + std::to_string(id), "", file_path, storage.tv_path, queued_relative_path(file_path, 3)}, storage);
}

}  // namespace wayfold::routers
