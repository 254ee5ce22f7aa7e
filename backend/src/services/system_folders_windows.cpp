/*
 * Builds the folder list once, on first use, from the system drive's root, and compares names by
 * folding both to one form.
 */
#include "core/platform/paths.hpp"
#include "os/windows.hpp"
#include "services/system_folders.hpp"

#include <cwctype>

namespace wayfold::services {

namespace fs = std::filesystem;

const std::vector<fs::path>& system_folders() {
    static const std::vector<fs::path> folders = [] {
        const fs::path root = platform::system_root();
        wchar_t windows[MAX_PATH + 1] = {};
        const UINT length = ::GetSystemWindowsDirectoryW(windows, MAX_PATH + 1);
        // The call gives 0 on failure and the needed size when the buffer is too small; either way
        // the usual name under the root stands in.
        return std::vector<fs::path>{length == 0 || length > MAX_PATH ? root / L"Windows" : fs::path(windows),
                                     root / L"Program Files", root / L"Program Files (x86)"};
    }();
    return folders;
}

namespace {

// NTFS compares names without regard to case; the folders above are ASCII.
std::wstring folded(const fs::path& name) {
    std::wstring text = name.wstring();
    // Either slash may separate names, so "C:/Windows" and "c:\windows" both fold to the latter.
    for (wchar_t& c : text) c = c == L'/' ? L'\\' : static_cast<wchar_t>(std::towlower(c));
    return text;
}

}  // namespace

bool same_name(const fs::path& a, const fs::path& b) { return folded(a) == folded(b); }

}  // namespace wayfold::services
