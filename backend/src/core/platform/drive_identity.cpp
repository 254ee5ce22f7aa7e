/*
 * Climbs from a path through its parents to the first folder whose file system can be read.
 */
#include "core/platform/drive_identity.hpp"

namespace wayfold::platform {

std::optional<ExistingFolder> nearest_existing_folder(const std::filesystem::path& path) {
    for (std::filesystem::path at = path;; at = at.parent_path()) {
        std::error_code ec;
        if (std::filesystem::is_directory(at, ec))
            if (const auto id = file_system_id(at)) return ExistingFolder{at, *id};
        // Relative "a/b" tries "a/b", "a" and "", then gives up.
        if (!at.has_relative_path() || at == at.parent_path()) return std::nullopt;
    }
}

}  // namespace wayfold::platform
