#include "services/storage_disk.hpp"

#include "core/error_kinds.hpp"
#include "core/platform/disk_space.hpp"
#include "core/platform/drive_identity.hpp"
#include "core/platform/paths.hpp"
#include "os/errors.hpp"

#include <filesystem>
#include <system_error>

namespace wayfold::services {

namespace fs = std::filesystem;

DiskRecord measure_disk(const std::string& path) {
    // The system would read the text only up to a NUL, and measure some other path.
    if (path.find('\0') != std::string::npos) throw NotFound("Path not found: " + path);
    fs::path candidate = platform::utf8_path(path);
    // Climbing stops at the anchor; a relative path has none to climb to.
    const bool can_climb = candidate.has_root_path();
    while (true) {
        std::error_code ec;
        const platform::DiskSpace space = platform::disk_space(candidate, ec);
        if (!ec) {
            const auto total = static_cast<std::int64_t>(space.total);
            const auto free = static_cast<std::int64_t>(space.available);
            // The device number or volume serial; a file system that names none stands for itself.
            const auto id = platform::file_system_id(candidate);
            std::string volume = id ? std::to_string(*id) : "path:" + platform::utf8_text(candidate);
            return DiskRecord{total, total - free, free, path, std::move(volume)};
        }
        const bool missing = platform::is_missing(ec);
        fs::path parent = candidate.parent_path();
        if (!missing || !can_climb || parent == candidate || parent.empty()) {
            if (missing) throw NotFound("Path not found: " + path);
            throw DiskError(os::error_text(ec));
        }
        candidate = std::move(parent);
    }
}

}  // namespace wayfold::services
