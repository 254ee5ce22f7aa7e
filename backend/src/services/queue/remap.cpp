/*
 * Rewrites a path's leading folders by comparing copies with "/" throughout, then writes the rest
 * with this system's separator. For example, "D:\Media\a.mkv" with remote "d:/media/" and local
 * "/mnt/" has 8 characters covered, leaving "/a.mkv", so it becomes "/mnt/a.mkv" on a POSIX
 * system.
 */
#include "services/queue/remap.hpp"

#include "core/text.hpp"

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

std::string remap(std::string_view src_path, std::string_view remote, std::string_view local) {
    if (remote.empty() || local.empty()) return std::string(src_path);
    const std::string path = with_slashes(src_path);
    // Has to own its text: trim_end() returns a view into a temporary that ends with this
    // statement.
    const std::string prefix(trim_end(with_slashes(remote), "/"));
    const std::size_t covered = text::prefix_length_ignoring_case(path, prefix);
    // The match must end at a component's end: "/data" covers "/data/a" but not "/database/a".
    if (covered == std::string_view::npos || (covered < path.size() && path[covered] != '/'))
        return std::string(src_path);
    std::string remainder = path.substr(covered);
    std::replace(remainder.begin(), remainder.end(), '/', SEPARATOR);
    return std::string(trim_end(local, "/\\")) + remainder;
}

}  // namespace wayfold::queue
