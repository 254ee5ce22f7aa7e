/*
 * Uses the device number from stat as the file system's id; any stat failure, not only a missing
 * path, gives nullopt.
 */
#include "core/platform/drive_identity.hpp"

#include <sys/stat.h>

namespace wayfold::platform {

std::optional<std::uint64_t> file_system_id(const std::filesystem::path& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return std::nullopt;
    return static_cast<std::uint64_t>(st.st_dev);
}

std::optional<std::uint64_t> system_file_system_id() { return file_system_id("/"); }

}  // namespace wayfold::platform
