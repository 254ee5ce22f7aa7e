// A volume's figures, as the system reports them for a folder on it.
#pragma once
#include <cstdint>
#include <filesystem>
#include <system_error>

namespace wayfold::platform {

struct DiskSpace {
    std::uint64_t total = 0;
    std::uint64_t available = 0;  // what this user may still write
};

// The volume holding `path`, which must exist; on failure `ec` is set.
DiskSpace disk_space(const std::filesystem::path& path, std::error_code& ec);

// True when `ec` says the path (or its drive) does not exist.
bool is_missing(const std::error_code& ec);

}  // namespace wayfold::platform
