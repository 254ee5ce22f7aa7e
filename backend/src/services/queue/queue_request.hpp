// The copy queue's records, and how each item's source and destination paths follow from them.
#pragma once
#include "core/config.hpp"
#include "core/json/records.hpp"
#include "services/batch_control.hpp"
#include "services/convert/conversion_plan.hpp"
#include "services/media_summary.hpp"

#include <boost/describe.hpp>

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace wayfold::queue {

struct CopyItem {
    std::string id;  // "movie-<id>" takes the Radarr path mapping, anything else the Sonarr one
    std::string label;
    std::string src_path;  // as the media server reports it
    std::string dest_dir;
    std::string relative_path;  // below dest_dir, "/" or "\" between its parts
    // What the media server read of the file's streams: a conversion's plan while the file itself
    // cannot be read.
    std::optional<services::MediaSummary> media;
    static constexpr std::array required_fields{std::string_view("id"), std::string_view("label"),
                                                std::string_view("src_path"), std::string_view("dest_dir"),
                                                std::string_view("relative_path")};
    // Texts the system would read only up to a NUL; the id names files in logs and events.
    static constexpr std::array path_fields{std::string_view("id"), std::string_view("src_path"),
                                            std::string_view("dest_dir"), std::string_view("relative_path")};
};
BOOST_DESCRIBE_STRUCT(CopyItem, (), (id, label, src_path, dest_dir, relative_path, media))

// The most items one batch may hold: each is planned, kept and written into the batch's record.
inline constexpr std::size_t MAX_BATCH_ITEMS = 50'000;

// The body of the queue's endpoints: a whole batch, in the order it is to be copied, and how to
// copy it.
struct QueueStartRequest : CopyOptions {
    std::vector<CopyItem> items;
    // What each file becomes on the drive; absent: the storage setting. Set before planning.
    std::optional<Quality> quality;
    // Defined in one place (queue_request.cpp): MinGW's GCC may place an inline constant in
    // read-only data in one file and in writable data in another, which its linker refuses.
    static const std::array<std::string_view, 1> required_fields;
    static const std::array<json::ListLimit, 1> list_limits;
    static const std::array<std::string_view, 4> path_fields;
};
// The items come before the options in the text.
BOOST_DESCRIBE_STRUCT(QueueStartRequest, (CopyOptions),
                      (items, preserve_structure, skip_existing, radarr_remote_prefix, radarr_local_prefix,
                       sonarr_remote_prefix, sonarr_local_prefix, copy_subtitles, verify_copies, quality))

struct QueueCheckResponse {
    std::int64_t needed_bytes = 0;
    std::int64_t skipped_bytes = 0;
    std::int64_t skipped_count = 0;
    json::OrderedMap<bool> item_exists;  // id -> flag, in first-seen order
    // dest_dir -> the part of needed_bytes written below it, in first-seen order: the space test
    // weighs each drive with what goes to it. One key per folder however spelled (a link to it
    // included), named by the batch's first spelling of it.
    json::OrderedMap<std::int64_t> needed_by_dest;
    // id -> the bytes the item writes, its subtitles included: the part of needed_bytes it makes,
    // so 0 for one that is skipped, whose source is missing, or that another entry writes.
    json::OrderedMap<std::int64_t> item_bytes;
    // id -> the source's path on this machine, for a source that is not there or cannot be read:
    // the copy would fail on it. Such an item counts in none of the sums.
    json::OrderedMap<std::string> missing_sources;
    // id -> the subtitles that go along with the item, for those with any (with copy_subtitles).
    json::OrderedMap<std::int64_t> subtitle_count;
    // id -> what the item becomes, at a quality other than "original", for each source that is
    // there: converted (item_bytes is then the estimate), kept as it is, or refused (it would fail,
    // and counts in none of the sums).
    json::OrderedMap<convert::ItemConversion> conversions;
};
BOOST_DESCRIBE_STRUCT(QueueCheckResponse, (),
                      (needed_bytes, skipped_bytes, skipped_count, item_exists, needed_by_dest, item_bytes,
                       missing_sources, subtitle_count, conversions))

// The body of POST /api/queue/stop.
struct QueueStopRequest {
    services::StopWhen when = services::StopWhen::now;
    static constexpr std::array required_fields{std::string_view("when")};
};
BOOST_DESCRIBE_STRUCT(QueueStopRequest, (), (when))

struct QueueStopResponse {
    bool stopping = true;
};
BOOST_DESCRIBE_STRUCT(QueueStopResponse, (), (stopping))

// The answer of GET /api/queue/activity: empty once nothing is being written to any drive.
struct QueueActivity {
    std::vector<services::CopyInFlight> copying;
};
BOOST_DESCRIBE_STRUCT(QueueActivity, (), (copying))

// dest_dir joined with relative_path, or with the bare file name of src_path.
std::string destination_path(const CopyItem& item, bool preserve_structure);

// Whether that path lies below dest_dir: the names come from the media servers' file paths, so a
// "..", an absolute path or an empty name must not place a file elsewhere on the machine.
bool destination_stays_inside(const CopyItem& item, bool preserve_structure);

// Why dest_dir may not be written into, or nullopt when it may: a relative one would land beside
// the executable, and the system disk's root or a ".." name could reach any folder.
std::optional<std::string> destination_folder_fault(const CopyItem& item);

// The names below dest_dir of the destination path: its folders, then the file's name. Empty names
// and "." are left out; none when the path ends in a separator (it names no file). Only for a
// destination that stays inside.
std::vector<std::string> destination_names(const CopyItem& item, bool preserve_structure);

// src_path remapped with the pair of prefixes the item's kind selects.
std::string source_path(const CopyItem& item, const CopyOptions& options);

}  // namespace wayfold::queue
