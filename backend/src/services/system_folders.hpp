// The system's own folders, which no storage setting may name or lie in, and how this system
// compares the names in a path.
#pragma once
#include <filesystem>
#include <vector>

namespace wayfold::services {

// /proc, /sys, /dev, /etc, /usr, /boot, /bin, /sbin and /lib (with /lib64); on Windows the Windows
// folder and the Program Files folders of the system drive.
const std::vector<std::filesystem::path>& system_folders();

// Whether two names in a path name the same entry: letter case aside on Windows.
bool same_name(const std::filesystem::path& a, const std::filesystem::path& b);

}  // namespace wayfold::services
