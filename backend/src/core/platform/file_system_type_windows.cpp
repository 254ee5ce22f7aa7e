#include "core/platform/file_system_type.hpp"
#include "os/windows.hpp"

#include <algorithm>
#include <cctype>

namespace wayfold::platform {

namespace fs = std::filesystem;

// Named as the Linux mount table names them, which is what the naming rules know.
std::optional<std::string> file_system_type(const fs::path& path) {
    std::error_code ec;
    const fs::path absolute = fs::absolute(path, ec);
    if (ec) return std::nullopt;
    // The volume's root, found even for a path that does not exist yet.
    wchar_t volume[MAX_PATH + 1] = {};
    if (!::GetVolumePathNameW(absolute.c_str(), volume, MAX_PATH + 1)) return std::nullopt;
    wchar_t name[MAX_PATH + 1] = {};
    if (!::GetVolumeInformationW(volume, nullptr, 0, nullptr, nullptr, nullptr, name, MAX_PATH + 1))
        return std::nullopt;
    std::string type = os::to_utf8(name);
    std::transform(type.begin(), type.end(), type.begin(), [](unsigned char c) { return std::tolower(c); });
    if (type == "fat" || type == "fat32") return "vfat";
    return type;
}

}  // namespace wayfold::platform
