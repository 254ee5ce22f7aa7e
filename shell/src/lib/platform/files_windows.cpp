#include "os/windows.hpp"
#include "platform/files.hpp"

#include <string>

namespace fs = std::filesystem;

namespace wayfold::shell::platform {

namespace {

bool is_reparse_point(const fs::path& path) {
    const DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}

// Every missing folder on the way is created; those that exist are taken as they are. The user's
// temporary folder already admits the user alone, and new folders inherit that.
std::error_code create_folders(const fs::path& folder) {
    fs::path partial;
    for (const auto& part : folder) {
        partial /= part;
        if (!partial.has_relative_path() || part == L"\\" || part == L"/") continue;  // "C:", "C:\", "\\server\share"
        if (!CreateDirectoryW(partial.c_str(), nullptr)) {
            // A folder that exists may still refuse creation with another error (a share's root,
            // a folder the user may not write in): only a missing one is a failure.
            const auto error = os::last_error();
            const DWORD attributes = GetFileAttributesW(partial.c_str());
            if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) return error;
        }
    }
    // A junction or link in place of our own folder would send the file elsewhere.
    if (is_reparse_point(folder)) return {ERROR_DIRECTORY, std::system_category()};
    return {};
}

std::error_code write_all(HANDLE file, std::span<const std::byte> bytes) {
    while (!bytes.empty()) {
        const DWORD chunk = static_cast<DWORD>(std::min<size_t>(bytes.size(), 1U << 30));
        DWORD written = 0;
        if (!WriteFile(file, bytes.data(), chunk, &written, nullptr)) return os::last_error();
        bytes = bytes.subspan(written);
    }
    return {};
}

}  // namespace

fs::path user_cache_folder() {
    wchar_t buffer[MAX_PATH + 2];
    const DWORD length = GetTempPathW(MAX_PATH + 2, buffer);
    if (length == 0 || length > MAX_PATH + 1) return fs::temp_directory_path();
    return fs::path(std::wstring(buffer, length));
}

std::error_code write_private_executable(const fs::path& folder, std::string_view file_name,
                                         std::span<const std::byte> bytes) {
    if (auto error = create_folders(folder)) return error;
    const fs::path path = folder / fs::path(std::u8string(file_name.begin(), file_name.end()));
    if (is_reparse_point(path)) return {ERROR_CANT_RESOLVE_FILENAME, std::system_category()};
    // A backend that still runs from this file keeps it from being opened for writing: the error
    // says so (a sharing violation), and the running one is left alone.
    os::Handle file = os::open_file(path, GENERIC_WRITE, os::SHARE_ALL, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL);
    if (!file) return os::last_error();
    if (auto error = write_all(file.get(), bytes)) return error;
    if (!CloseHandle(file.release())) return os::last_error();
    return {};
}

}  // namespace wayfold::shell::platform
