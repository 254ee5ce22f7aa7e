#include "routers/queue_request.hpp"

#include "platform/paths.hpp"
#include "routers/remap.hpp"

namespace wayfold::queue {

std::string destination_path(const CopyItem& item, bool preserve_structure) {
    if (preserve_structure) return platform::join_path(item.dest_dir, item.relative_path);
    const auto slash = item.src_path.find_last_of("/\\");
    return platform::join_path(item.dest_dir,
                               slash == std::string::npos ? item.src_path : item.src_path.substr(slash + 1));
}

std::string source_path(const CopyItem& item, const QueueStartRequest& request) {
    if (item.id.starts_with("movie-"))
        return remap(item.src_path, request.radarr_remote_prefix, request.radarr_local_prefix);
    return remap(item.src_path, request.sonarr_remote_prefix, request.sonarr_local_prefix);
}

}  // namespace wayfold::queue
