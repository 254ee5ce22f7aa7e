#include "routers/queue_request.hpp"

#include "platform/copy_paths.hpp"

#include <algorithm>
#include <filesystem>

namespace wayfold::queue {

namespace {

constexpr char SEPARATOR = static_cast<char>(std::filesystem::path::preferred_separator);

std::string with_slashes(std::string_view text) {
    std::string out(text);
    std::replace(out.begin(), out.end(), '\\', '/');
    return out;
}

std::string_view trim_end(std::string_view text, std::string_view characters) {
    const auto last = text.find_last_not_of(characters);
    return text.substr(0, last == std::string_view::npos ? 0 : last + 1);
}

}  // namespace

std::string _remap(std::string_view src_path, std::string_view remote, std::string_view local) {
    if (remote.empty() || local.empty()) return std::string(src_path);
    const std::string path = with_slashes(src_path);
    const std::string prefix(trim_end(with_slashes(remote), "/"));
    const std::size_t covered = platform::prefix_length_ignoring_case(path, prefix);
    if (covered == std::string_view::npos || (covered < path.size() && path[covered] != '/'))
        return std::string(src_path);
    std::string remainder = path.substr(covered);
    std::replace(remainder.begin(), remainder.end(), '/', SEPARATOR);
    return std::string(trim_end(local, "/\\")) + remainder;
}

std::string join_path(std::string_view first, std::string_view second) {
    if (second.starts_with('/') || first.empty()) return std::string(second);
    std::string out(first);
    if (!out.ends_with('/')) out += '/';
    return out += second;
}

std::string destination_path(const CopyItem& item, bool preserve_structure) {
    if (preserve_structure) return join_path(item.dest_dir, item.relative_path);
    const auto slash = item.src_path.find_last_of("/\\");
    return join_path(item.dest_dir, slash == std::string::npos ? item.src_path : item.src_path.substr(slash + 1));
}

std::string source_path(const CopyItem& item, const QueueStartRequest& request) {
    if (item.id.starts_with("movie-"))
        return _remap(item.src_path, request.radarr_remote_prefix, request.radarr_local_prefix);
    return _remap(item.src_path, request.sonarr_remote_prefix, request.sonarr_local_prefix);
}

}  // namespace wayfold::queue
