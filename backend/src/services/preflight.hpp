// What would make a file fail on its destination's file system, found before a byte is copied:
// names the Windows file systems refuse, files too large for FAT32, paths too long.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace wayfold::services {

enum class NameRules {
    fat32,
    exfat,
    ntfs,
    posix,  // any other file system: only the length limits of this system
};

// A FAT32 file holds at most 4 GiB - 1 byte.
inline constexpr std::int64_t FAT32_FILE_LIMIT = 4LL << 30;
inline constexpr std::string_view FAT32_TOO_LARGE =
    "File is 4.3 GB (the FAT32 limit) or larger: a FAT32 volume cannot hold it in one file";

// A copy is written as "<name>.wayfold-part" beside its destination, so that a file under its final
// name is always whole; what a crash leaves under this name is continued by the next copy.
inline constexpr std::string_view PART_SUFFIX = ".wayfold-part";

// A warning when `dest_dir` lies under a mount location (/media, /mnt, /run/media) while its nearest
// existing folder is on the system's own disk: the drive is not connected, and a copy would land on
// the internal disk.
std::optional<std::string> system_disk_warning(const std::string& dest_dir);

// The rules for a mount table's type name; unknown names take posix.
NameRules name_rules_for(std::string_view file_system_type);

// The problems of one destination file, each a sentence for the user: `below` is its path under
// the destination folder ("/" between the names the copy creates), `destination` its full path,
// `size` its source's size when known.
std::vector<std::string> destination_problems(std::string_view below, std::string_view destination,
                                              std::optional<std::int64_t> size, NameRules rules);

}  // namespace wayfold::services
