/*
 * Reads a volume's serial number through a handle opened on the path, and finds the system's
 * volume by passing the Windows folder's root to the same lookup.
 */
#include "core/platform/drive_identity.hpp"
#include "os/windows.hpp"

namespace wayfold::platform {

std::optional<std::uint64_t> file_system_id(const std::filesystem::path& path) {
    // No access asked: the volume's serial is readable whoever holds the file.
    const os::Handle handle = os::open_file(path, 0, os::SHARE_ALL, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS);
    DWORD serial = 0;
    if (!handle.valid() ||
        !::GetVolumeInformationByHandleW(handle.get(), nullptr, 0, &serial, nullptr, nullptr, nullptr, 0))
        return std::nullopt;
    return serial;
}

std::optional<std::uint64_t> system_file_system_id() {
    wchar_t folder[MAX_PATH + 1] = {};
    const UINT length = ::GetSystemWindowsDirectoryW(folder, MAX_PATH);
    // A length above MAX_PATH is the size the buffer would have needed; the folder was not copied
    // then.
    if (length == 0 || length > MAX_PATH) return std::nullopt;
    return file_system_id(std::filesystem::path(folder).root_path());
}

}  // namespace wayfold::platform
