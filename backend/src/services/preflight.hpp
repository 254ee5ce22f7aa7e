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

// The rules for a mount table's type name; unknown names take posix.
NameRules name_rules_for(std::string_view file_system_type);

// The problems of one destination file, each a sentence for the user: `below` is its path under
// the destination folder ("/" between the names the copy creates), `destination` its full path,
// `size` its source's size when known.
std::vector<std::string> destination_problems(std::string_view below, std::string_view destination,
                                              std::optional<std::int64_t> size, NameRules rules);

}  // namespace wayfold::services
