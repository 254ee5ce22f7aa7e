// Which file system holds a path, as the mount table names it ("vfat", "exfat", "ntfs3", "ext4").
#pragma once
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace wayfold::platform {

// The file system of `path` or, when it does not exist yet, of its nearest existing parent;
// nullopt when none can be examined.
std::optional<std::string> file_system_type(const std::filesystem::path& path);

// The type a mount table line gives for the device `major:minor`, or nullopt. `mountinfo` is the
// text of /proc/self/mountinfo.
std::optional<std::string> mount_type_of_device(std::string_view mountinfo, unsigned major, unsigned minor);

}  // namespace wayfold::platform
