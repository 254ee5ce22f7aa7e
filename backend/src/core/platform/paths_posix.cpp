/*
 * Joins paths as plain text without normalising: "/a/" and "b" give "/a/b", while "/a" and "" give
 * "/a/".
 */
#include "core/platform/paths.hpp"

namespace wayfold::platform {

std::string join_path(std::string_view first, std::string_view second) {
    if (second.starts_with('/') || first.empty()) return std::string(second);
    std::string joined(first);
    if (!joined.ends_with('/')) joined += '/';
    return joined += second;
}

std::filesystem::path system_root() { return "/"; }

}  // namespace wayfold::platform
