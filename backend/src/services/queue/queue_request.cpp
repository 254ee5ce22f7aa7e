/*
 * Works out where a batch item is read from and where it is written. destination_tail() picks the
 * one text that the destination's path, its check and its list of names are all derived from, so
 * they agree only when called with the same preserve_structure. destination_path() merely joins
 * and tests nothing; whether its result may be used is for destination_stays_inside() and
 * destination_folder_fault() to say.
 */
#include "services/queue/queue_request.hpp"

#include "core/platform/paths.hpp"
#include "core/platform/separators.hpp"
#include "services/queue/remap.hpp"
#include "services/storage_folder.hpp"

namespace wayfold::queue {

const std::array<std::string_view, 1> QueueStartRequest::required_fields{"items"};
const std::array<json::ListLimit, 1> QueueStartRequest::list_limits{json::ListLimit{"items", MAX_BATCH_ITEMS}};
const std::array<std::string_view, 4> QueueStartRequest::path_fields{"radarr_remote_prefix", "radarr_local_prefix",
                                                                     "sonarr_remote_prefix", "sonarr_local_prefix"};

namespace {

// The part that goes below dest_dir: the relative path, or the bare file name of src_path.
std::string_view destination_tail(const CopyItem& item, bool preserve_structure) {
    if (preserve_structure) return item.relative_path;
    // Splits at both kinds of separator, so "D:\Films\a.mkv" gives "a.mkv" on a POSIX system too.
    return platform::last_name(item.src_path, platform::ANY_SEPARATORS);
}

}  // namespace

std::string destination_path(const CopyItem& item, bool preserve_structure) {
    return platform::join_path(item.dest_dir, destination_tail(item, preserve_structure));
}

bool destination_stays_inside(const CopyItem& item, bool preserve_structure) {
    const std::string_view tail = destination_tail(item, preserve_structure);
    const auto path = platform::utf8_path(tail);
    // An empty tail would name dest_dir itself. The root tests follow this system's rules, under
    // which POSIX takes a leading "\" for an ordinary character, hence the separate look at the
    // first one.
    if (tail.empty() || path.has_root_name() || path.has_root_directory() ||
        platform::is_separator(tail.front(), platform::ANY_SEPARATORS))
        return false;
    // Both separators count: a name from a Windows server reads as one component here.
    for (const std::string_view name : platform::path_names(tail, platform::ANY_SEPARATORS))
        if (name == "..") return false;
    return true;
}

std::optional<std::string> destination_folder_fault(const CopyItem& item) {
    return services::storage_folder_fault(item.dest_dir);
}

std::vector<std::string> destination_names(const CopyItem& item, bool preserve_structure) {
    const std::string_view tail = destination_tail(item, preserve_structure);
    std::vector<std::string> names;
    // A closing separator has to be noticed here: once empty names are dropped below, "Heat/"
    // would look like a file named "Heat".
    if (tail.empty() || platform::is_separator(tail.back())) return names;
    for (const std::string_view name : platform::path_names(tail))
        if (!name.empty() && name != ".") names.emplace_back(name);
    return names;
}

std::string source_path(const CopyItem& item, const CopyOptions& options) {
    // The id alone selects the mapping: "movie-12" takes the Radarr prefixes, any other form the
    // Sonarr ones.
    if (item.id.starts_with("movie-"))
        return remap(item.src_path, options.radarr_remote_prefix, options.radarr_local_prefix);
    return remap(item.src_path, options.sonarr_remote_prefix, options.sonarr_local_prefix);
}

}  // namespace wayfold::queue
