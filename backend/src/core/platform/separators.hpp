// Path text split into names: by this platform's separators, or, for a path written on another
// machine (a Windows server's, say), by either kind.
#pragma once
#include <string_view>
#include <vector>

namespace wayfold::platform {

#ifdef _WIN32
inline constexpr std::string_view SEPARATORS = "/\\";
#else
inline constexpr std::string_view SEPARATORS = "/";
#endif
inline constexpr std::string_view ANY_SEPARATORS = "/\\";

constexpr bool is_separator(char c, std::string_view separators = SEPARATORS) {
    return separators.find(c) != std::string_view::npos;
}

// What follows the last separator: the whole text when there is none, "" when it ends in one.
constexpr std::string_view last_name(std::string_view path, std::string_view separators = SEPARATORS) {
    const auto separator = path.find_last_of(separators);
    return separator == std::string_view::npos ? path : path.substr(separator + 1);
}

// The names between separators, in order, empty ones included: "/a//b/" gives "", "a", "", "b", "".
inline std::vector<std::string_view> path_names(std::string_view path, std::string_view separators = SEPARATORS) {
    std::vector<std::string_view> names;
    for (std::size_t start = 0;;) {
        const auto end = path.find_first_of(separators, start);
        names.push_back(path.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
        if (end == std::string_view::npos) return names;
        start = end + 1;
    }
}

}  // namespace wayfold::platform
