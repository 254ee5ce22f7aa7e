/*
 * Splits a relative path into names and refuses one that could step out of the folder, so that
 * removals work on checked names alone. remove_empty_folders treats such a refusal as nothing to
 * do and otherwise hands the names to remove_empty, which each platform implements its own way.
 */
#include "core/platform/remove_below.hpp"

#include <algorithm>
#include <stdexcept>

namespace wayfold::platform {

std::vector<std::string> names_below(std::string_view relative) {
    if (relative.empty() || relative.front() == '/') throw std::runtime_error("Not a path inside the folder");
    if (relative.find('\0') != std::string_view::npos) throw std::runtime_error("Path holds a NUL character");
#ifdef _WIN32
    if (relative.find_first_of("\\:") != std::string_view::npos)
        throw std::runtime_error("Not a path inside the folder");
#endif
    std::vector<std::string> names;
    // The bound is <= so that a trailing "/" is refused: for "a/" the second pass starts at 2, the
    // size, and finds an empty name.
    for (std::size_t start = 0; start <= relative.size();) {
        const auto end = std::min(relative.find('/', start), relative.size());
        const std::string name(relative.substr(start, end - start));
        if (name.empty() || name == "." || name == "..") throw std::runtime_error("Not a path inside the folder");
        names.push_back(name);
        start = end + 1;
    }
    return names;
}

void FolderBelow::remove_empty_folders(std::string_view relative, std::size_t keep) const noexcept {
    std::vector<std::string> names;
    try {
        names = names_below(relative);
    } catch (const std::exception&) {
        return;  // no folder below: nothing to remove
    }
    remove_empty(names, keep);
}

}  // namespace wayfold::platform
