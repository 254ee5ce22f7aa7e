/*
 * Gives one key to the different spellings of a folder: place_identity climbs to the nearest
 * existing part, and FolderKeys keeps the first spelling met for each identity.
 */
#include "services/queue/place_identity.hpp"

#include "core/platform/copy_file.hpp"
#include "core/platform/paths.hpp"

#include <filesystem>
#include <vector>

namespace wayfold::queue {

namespace fs = std::filesystem;

std::string place_identity(const std::string& path) {
    fs::path normal = platform::utf8_path(path).lexically_normal();
    if (!normal.has_filename()) normal = normal.parent_path();  // "/a/b/" names "/a/b"
    fs::path at = normal;
    std::vector<fs::path> below;
    while (true) {
        if (const auto info = platform::path_info(at)) {
            std::string identity = std::to_string(info->device) + ":" + std::to_string(info->inode);
            // Names were gathered from the bottom up, so they are added in reverse: /a/b/c/d with
            // only /a/b there, device 5 and inode 12, gives 5:12/c/d.
            for (auto name = below.rbegin(); name != below.rend(); ++name) identity += "/" + platform::utf8_text(*name);
            return identity;
        }
        if (!at.has_relative_path()) return "as written:" + platform::utf8_text(normal);
        below.push_back(at.filename());
        at = at.parent_path();
    }
}

const std::string& FolderKeys::key(const std::string& folder) {
    // A spelling met before is answered without asking the drive again.
    if (const auto known = by_spelling_.find(folder); known != by_spelling_.end()) return known->second;
    const std::string& key = by_place_.try_emplace(place_identity(folder), folder).first->second;
    return by_spelling_.emplace(folder, key).first->second;
}

}  // namespace wayfold::queue
