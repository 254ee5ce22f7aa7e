#include "core/platform/disk_space.hpp"

namespace wayfold::platform {

DiskSpace disk_space(const std::filesystem::path& path, std::error_code& ec) {
    const std::filesystem::space_info space = std::filesystem::space(path, ec);
    // What the user can still write: blocks reserved for the super-user do not count.
    return ec ? DiskSpace{} : DiskSpace{space.capacity, space.available};
}

bool is_missing(const std::error_code& ec) {
    return ec == std::errc::no_such_file_or_directory || ec == std::errc::not_a_directory;
}

}  // namespace wayfold::platform
