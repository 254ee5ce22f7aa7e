/*
 * Lists the system folders once, on first use, and compares path names with letter case kept, so
 * "/Etc" does not match "/etc".
 */
#include "services/system_folders.hpp"

namespace wayfold::services {

const std::vector<std::filesystem::path>& system_folders() {
    static const std::vector<std::filesystem::path> folders{"/proc", "/sys", "/dev",  "/etc", "/usr",
                                                            "/boot", "/bin", "/sbin", "/lib", "/lib64"};
    return folders;
}

bool same_name(const std::filesystem::path& a, const std::filesystem::path& b) { return a == b; }

}  // namespace wayfold::services
