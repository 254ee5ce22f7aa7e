#include "services/storage_disk.hpp"

#include "platform/paths.hpp"

#include <filesystem>
#include <system_error>

namespace wayfold::services {

namespace fs = std::filesystem;

namespace {

bool is_missing(const std::error_code& ec) {
    return ec == std::errc::no_such_file_or_directory || ec == std::errc::not_a_directory;
}

std::string os_error_text(const std::error_code& ec) {
    return ec.message() + " (os error " + std::to_string(ec.value()) + ")";
}

}  // namespace

DiskRecord measure_disk(const std::string& path) {
    // The system would read the text only up to a NUL, and measure some other path.
    if (path.find('\0') != std::string::npos) throw VolumeError(404, "Path not found: " + path);
    fs::path candidate = platform::utf8_path(path);
    // Climbing stops at the anchor; a relative path has none to climb to.
    const bool can_climb = candidate.has_root_path();
    while (true) {
        std::error_code ec;
        const fs::space_info space = fs::space(candidate, ec);
        if (!ec) {
            const auto total = static_cast<std::int64_t>(space.capacity);
            // What the user can still write: blocks reserved for the super-user do not count.
            const auto free = static_cast<std::int64_t>(space.available);
            return DiskRecord{total, total - free, free, path};
        }
        fs::path parent = candidate.parent_path();
        if (!is_missing(ec) || !can_climb || parent == candidate || parent.empty())
            throw is_missing(ec) ? VolumeError(404, "Path not found: " + path) : VolumeError(500, os_error_text(ec));
        candidate = std::move(parent);
    }
}

}  // namespace wayfold::services
