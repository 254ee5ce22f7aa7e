/*
 * Climbs to the closest existing ancestor of the path, takes its device number from stat and looks
 * that up in the mount table. Where the table gives no type, the magic number from statfs decides.
 */
#include "core/platform/file_system_type.hpp"

#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/sysmacros.h>

#include <fstream>
#include <iterator>

namespace wayfold::platform {

namespace fs = std::filesystem;

namespace {

std::optional<fs::path> nearest_existing(fs::path path) {
    std::error_code ec;
    // Made absolute first, so that a relative path climbs on through the working directory instead
    // of running out at an empty path.
    path = fs::absolute(path, ec);
    if (ec) return std::nullopt;
    for (;;) {
        // An error while examining counts as absent and moves the search up one folder.
        if (fs::exists(path, ec)) return path;
        if (!path.has_relative_path()) return std::nullopt;
        path = path.parent_path();
    }
}

// The magic numbers of the file systems whose names matter here, for a system without /proc.
std::optional<std::string> type_from_magic(const fs::path& path) {
    struct statfs info {};
    if (::statfs(path.c_str(), &info) != 0) return std::nullopt;
    switch (static_cast<unsigned long>(info.f_type)) {
        case 0x4d44: return "vfat";
        case 0x2011bab0: return "exfat";
        case 0x5346544e: return "ntfs";
        default: return std::nullopt;
    }
}

}  // namespace

std::optional<std::string> file_system_type(const fs::path& path) {
    const auto existing = nearest_existing(path);
    if (!existing) return std::nullopt;
    struct stat info {};
    if (::stat(existing->c_str(), &info) != 0) return std::nullopt;
    std::ifstream in("/proc/self/mountinfo");
    // If the file cannot be opened the table is empty, and the lookup simply finds no line.
    const std::string table{std::istreambuf_iterator<char>(in), {}};
    if (auto type = mount_type_of_device(table, major(info.st_dev), minor(info.st_dev))) return type;
    return type_from_magic(*existing);
}

}  // namespace wayfold::platform
