#include "core/platform/disk_space.hpp"
#include "os/windows.hpp"

namespace wayfold::platform {

DiskSpace disk_space(const std::filesystem::path& path, std::error_code& ec) {
    ULARGE_INTEGER available{}, total{};
    if (!::GetDiskFreeSpaceExW(path.c_str(), &available, &total, nullptr)) {
        ec.assign(static_cast<int>(::GetLastError()), std::system_category());
        return {};
    }
    ec.clear();
    return DiskSpace{total.QuadPart, available.QuadPart};
}

bool is_missing(const std::error_code& ec) {
    if (ec.category() != std::system_category()) return ec == std::errc::no_such_file_or_directory;
    switch (ec.value()) {
        case ERROR_FILE_NOT_FOUND:
        case ERROR_PATH_NOT_FOUND:
        case ERROR_INVALID_DRIVE:  // no such drive letter
        case ERROR_NOT_READY:      // a drive without its medium
        case ERROR_BAD_NETPATH:    // no such server
        case ERROR_BAD_NET_NAME:   // no such share
        case ERROR_DIRECTORY:      // a file where a folder was named
        case ERROR_INVALID_NAME: return true;
        default: return false;
    }
}

}  // namespace wayfold::platform
