#include "core/platform/paths.hpp"
#include "core/platform/separators.hpp"
#include "os/windows.hpp"

namespace wayfold::platform {

namespace {

bool is_drive_letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

}  // namespace

std::string join_path(std::string_view first, std::string_view second) {
    const bool absolute = (!second.empty() && is_separator(second.front())) ||
                          (second.size() >= 2 && is_drive_letter(second[0]) && second[1] == ':');
    if (absolute || first.empty()) return std::string(second);
    std::string joined(first);
    // An empty first part has already returned above, so back() has a character to read.
    if (!is_separator(joined.back())) joined += '\\';
    return joined += second;
}

std::filesystem::path system_root() {
    wchar_t folder[MAX_PATH + 1] = {};
    const UINT length = ::GetSystemWindowsDirectoryW(folder, MAX_PATH + 1);
    if (length == 0 || length > MAX_PATH) return L"C:\\";
    return std::filesystem::path(folder).root_path();
}

}  // namespace wayfold::platform
