// Which of a catalogue's files already lie on the drive, the whole catalogue in one pass: the
// answer the browsing views mark their cards with, so that the page asks once, not per item.
#pragma once
#include "core/platform/copy_file.hpp"

#include <boost/describe.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace wayfold::services {

// One catalogue file: where the copy would read it and where the queue would write it.
struct DrivePlace {
    std::int64_t id = 0;
    std::string source;       // remapped as the copy reads it
    std::string destination;  // empty: the queue would refuse to write there, so it is never there
};

struct OnDriveRecord {
    std::vector<std::int64_t> on_drive;  // the ids found on the drive, in catalogue order
};
BOOST_DESCRIBE_STRUCT(OnDriveRecord, (), (on_drive))

// One series of the whole TV catalogue's answer: how many episodes with a file it has, and which
// of them are on the drive.
struct SeriesOnDrive {
    std::int64_t series_id = 0;
    std::int64_t episode_count = 0;
    std::vector<std::int64_t> on_drive;
};
BOOST_DESCRIBE_STRUCT(SeriesOnDrive, (), (series_id, episode_count, on_drive))

struct ShowsOnDriveRecord {
    std::vector<SeriesOnDrive> series;  // in the cached series list's order
};
BOOST_DESCRIBE_STRUCT(ShowsOnDriveRecord, (), (series))

// Whether a destination file counts as the copy of its source: of the source's size, or, with the
// source out of reach (an unmounted share), any file that is not empty.
bool holds_copy(const std::optional<platform::PathInfo>& source, const std::optional<platform::PathInfo>& found);

// `path` with the extension of each container a conversion writes (".mp4", ".mkv"), its own left
// out: where the item's converted copy lies, if it has one.
std::vector<std::string> converted_names(std::string_view path);

// The places whose destination holds their copy, or their converted copy. Sizes only: nothing is opened.
OnDriveRecord find_on_drive(const std::vector<DrivePlace>& places);

}  // namespace wayfold::services
