// Which file system holds a path: the device number on POSIX systems, the volume serial on
// Windows. A drive unmounted while its mount point stays behind shows as a change of file system.
#pragma once
#include <cstdint>
#include <filesystem>
#include <optional>

namespace wayfold::platform {

// The file system of what is at `path` (links followed); nullopt when nothing is there.
std::optional<std::uint64_t> file_system_id(const std::filesystem::path& path);

// The file system of the system's root ("/"), or of the Windows folder's drive.
std::optional<std::uint64_t> system_file_system_id();

// The nearest folder that exists at `path` or above it, and its file system; nullopt when none does
// (a drive letter that is gone).
struct ExistingFolder {
    std::filesystem::path path;
    std::uint64_t file_system = 0;
};
std::optional<ExistingFolder> nearest_existing_folder(const std::filesystem::path& path);

}  // namespace wayfold::platform
