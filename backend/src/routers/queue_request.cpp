/*
 * Works out where a queued item is read from and where it is written. The destination functions
 * share one tail, the part below `dest_dir`, so the check, the joined path and the list of names
 * agree on what they describe. `destination_path` joins without checking, so callers need
 * `destination_stays_inside` to pass before they write.
 */
#include "routers/queue_request.hpp"

#include "platform/paths.hpp"
#include "platform/separators.hpp"
#include "routers/remap.hpp"
#include "services/storage_folder.hpp"

#include <algorithm>

namespace wayfold::queue {

namespace {

// The part that goes below dest_dir: the relative path, or the bare file name of src_path.
std::string_view destination_tail(const CopyItem& item, bool preserve_structure) {
    if (preserve_structure) return item.relative_path;
    const std::string_view src = item.src_path;
    // Either separator ends the folder part on any platform, so "D:\tv\e1.mkv" gives "e1.mkv". A
    // path that ends in a separator gives an empty tail, which `destination_stays_inside` refuses.
    const auto slash = src.find_last_of("/\\");
    return slash == std::string_view::npos ? src : src.substr(slash + 1);
}

}  // namespace

std::string destination_path(const CopyItem& item, bool preserve_structure) {
    return platform::join_path(item.dest_dir, destination_tail(item, preserve_structure));
}

bool destination_stays_inside(const CopyItem& item, bool preserve_structure) {
    const std::string_view tail = destination_tail(item, preserve_structure);
    const auto path = platform::utf8_path(tail);
    if (tail.empty() || path.has_root_name() || path.has_root_directory() || tail.front() == '/' ||
        tail.front() == '\\')
        return false;
    // Both separators count: a name from a Windows server reads as one component here.
    for (std::size_t start = 0; start <= tail.size();) {
        // With no separator left, `end` becomes the tail's size and the next `start` passes it,
        // which ends the loop. "a/../b" is refused at its second part, while "a..b" passes because
        // only a whole ".." counts.
        const auto end = std::min(tail.find_first_of("/\\", start), tail.size());
        if (tail.substr(start, end - start) == "..") return false;
        start = end + 1;
    }
    return true;
}

std::optional<std::string> destination_folder_fault(const CopyItem& item) {
    return services::storage_folder_fault(item.dest_dir);
}

std::vector<std::string> destination_names(const CopyItem& item, bool preserve_structure) {
    const std::string_view tail = destination_tail(item, preserve_structure);
    std::vector<std::string> names;
    // An empty list means the tail names no file: it is empty or ends in a separator.
    if (tail.empty() || platform::SEPARATORS.find(tail.back()) != std::string_view::npos) return names;
    for (std::size_t start = 0; start <= tail.size();) {
        const auto end = std::min(tail.find_first_of(platform::SEPARATORS, start), tail.size());
        const std::string_view name = tail.substr(start, end - start);
        // Doubled separators and "." parts vanish, but ".." is kept as a name.
        if (!name.empty() && name != ".") names.emplace_back(name);
        start = end + 1;
    }
    return names;
}

std::string source_path(const CopyItem& item, const CopyOptions& options) {
    // The id's prefix picks the mapping: "movie-" takes the Radarr prefixes, and every other id
    // takes the Sonarr ones.
    if (item.id.starts_with("movie-"))
        return remap(item.src_path, options.radarr_remote_prefix, options.radarr_local_prefix);
    return remap(item.src_path, options.sonarr_remote_prefix, options.sonarr_local_prefix);
}

}  // namespace wayfold::queue
