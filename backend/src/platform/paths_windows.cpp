/*
 * Joins path text by Windows rules, accepting both slashes and adding a backslash where none
 * stands.
 */
#include "platform/paths.hpp"

namespace wayfold::platform {

namespace {

bool is_separator(char c) { return c == '\\' || c == '/'; }

bool is_drive_letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

}  // namespace

std::string join_path(std::string_view first, std::string_view second) {
    // A drive prefix is enough, so "D:films" also replaces the first part, though it has no slash
    // after the colon.
    const bool absolute = (!second.empty() && is_separator(second.front())) ||
                          (second.size() >= 2 && is_drive_letter(second[0]) && second[1] == ':');
    if (absolute || first.empty()) return std::string(second);
    std::string joined(first);
    if (!is_separator(joined.back())) joined += '\\';
    return joined += second;
}

}  // namespace wayfold::platform
