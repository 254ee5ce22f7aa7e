// Where the queue would write a catalogue's files under the current settings, for the routes that
// answer which of them are on the drive already: the same items the page queues, through the
// queue's own destination rules.
#pragma once
#include "core/config.hpp"
#include "services/on_drive.hpp"

#include <cstdint>
#include <string>
#include <string_view>

namespace wayfold::routers {

// The last `depth` names of a server path joined with "/", either separator counting: the
// relative path the page queues a file with (the movie folder and file, or the show folder,
// season folder and file).
std::string queued_relative_path(std::string_view file_path, std::size_t depth);

services::DrivePlace movie_place(std::int64_t id, const std::string& file_path, const StorageConfig& storage);
services::DrivePlace episode_place(std::int64_t id, const std::string& file_path, const StorageConfig& storage);

}  // namespace wayfold::routers
