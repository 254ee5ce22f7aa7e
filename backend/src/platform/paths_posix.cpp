/*
 * Treats path text as UTF-8 bytes, with "/" as the sole separator when joining.
 */
#include "platform/paths.hpp"

namespace wayfold::platform {

std::filesystem::path utf8_path(std::string_view text) {
    return std::filesystem::path(std::u8string(text.begin(), text.end()));
}

std::string join_path(std::string_view first, std::string_view second) {
    // An absolute second part replaces the first: "/a" and "/b" give "/b", not "/a/b".
    if (second.starts_with('/') || first.empty()) return std::string(second);
    std::string joined(first);
    if (!joined.ends_with('/')) joined += '/';
    return joined += second;
}

}  // namespace wayfold::platform
