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

// The places of one catalogue's files, all in one destination folder, whose own fault is looked
// at once: that look resolves the system folders, too slow to repeat for each of 100,000 files.
class DrivePlaces {
public:
    static DrivePlaces movies(const StorageConfig& storage);
    static DrivePlaces episodes(const StorageConfig& storage);

    services::DrivePlace place(std::int64_t id, const std::string& file_path) const;

private:
    DrivePlaces(const StorageConfig& storage, std::string id_prefix, std::string dest_dir, std::size_t depth);

    const StorageConfig& storage_;
    std::string id_prefix_;  // "movie-" or "ep-": picks the Radarr or the Sonarr path mapping
    std::string dest_dir_;
    std::size_t depth_;
    bool folder_refused_;
};

}  // namespace wayfold::routers
