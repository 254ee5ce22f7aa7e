#include "services/storage_disk.hpp"

#include <filesystem>
#include <system_error>

namespace wayfold::services {

namespace fs = std::filesystem;

namespace {

bool is_missing(const std::error_code& ec) {
    return ec == std::errc::no_such_file_or_directory || ec == std::errc::not_a_directory;
}

// UTF-8 text to a path; the narrow constructor would read the system code page on Windows.
fs::path path_from_utf8(std::string_view text) { return fs::path(std::u8string(text.begin(), text.end())); }

std::string os_error_text(const std::error_code& ec) {
    return ec.message() + " (os error " + std::to_string(ec.value()) + ")";
}

}  // namespace

DiskRecord measure_disk(const std::string& path) {
    // The system would read the text only up to a NUL, and measure some other path.
    if (path.find('\0') != std::string::npos)
        throw VolumeError(os_error_text(std::make_error_code(std::errc::no_such_file_or_directory)), true);
    fs::path candidate = path_from_utf8(path);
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
            throw VolumeError(os_error_text(ec), is_missing(ec));
        candidate = std::move(parent);
    }
}

}  // namespace wayfold::services
