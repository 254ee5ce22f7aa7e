#include "core/platform/copy_file.hpp"
#include "core/platform/destination_folder.hpp"
#include "os/windows.hpp"

namespace wayfold::platform {

namespace fs = std::filesystem;

namespace {

[[noreturn]] void fail(DWORD code, const fs::path& path) {
    throw std::runtime_error(os_error_text(static_cast<int>(code), path));
}

bool missing(DWORD code) { return code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND; }

// Held without the right for others to rename or delete it: while held, no folder on the way can be
// swapped for a link.
os::Handle hold_folder(const fs::path& path, bool follow) {
    return os::open_file(path, FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE, OPEN_EXISTING,
                         FILE_FLAG_BACKUP_SEMANTICS | (follow ? 0 : FILE_FLAG_OPEN_REPARSE_POINT));
}

DWORD attributes_of(const os::Handle& handle) {
    BY_HANDLE_FILE_INFORMATION info{};
    return ::GetFileInformationByHandle(handle.get(), &info) ? info.dwFileAttributes : INVALID_FILE_ATTRIBUTES;
}

}  // namespace

// Windows opens no name relative to an open folder: each folder on the way is held open instead, and
// checked to be a real folder (no link, no junction) once held.
DestinationFolder::DestinationFolder(const fs::path& root, const std::vector<std::string>& names, bool create)
    : path_(root) {
    std::vector<os::Handle> held;
    os::Handle folder = hold_folder(root, true);
    if (!folder.valid() && missing(::GetLastError())) {
        if (!create) {
            complete_ = false;
            return;
        }
        std::error_code ec;
        fs::create_directories(root, ec);
        if (ec) fail(static_cast<DWORD>(ec.value()), root);
        folder = hold_folder(root, true);
    }
    if (!folder.valid()) fail(::GetLastError(), root);
    held.push_back(std::move(folder));
    for (const std::string& name : names) {
        path_ /= utf8_path(name);
        folder = hold_folder(path_, false);
        if (!folder.valid() && missing(::GetLastError())) {
            if (!create) {
                complete_ = false;
                break;
            }
            if (!::CreateDirectoryW(path_.c_str(), nullptr) && ::GetLastError() != ERROR_ALREADY_EXISTS)
                fail(::GetLastError(), path_);
            folder = hold_folder(path_, false);
        }
        if (!folder.valid()) fail(::GetLastError(), path_);
        const DWORD attributes = attributes_of(folder);
        if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT))
            throw LinkInPath(path_);
        if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY))
            fail(ERROR_DIRECTORY, path_);
        held.push_back(std::move(folder));
    }
    for (auto& handle : held) held_.push_back(handle.release());
}

DestinationFolder::~DestinationFolder() {
    for (void* handle : held_) ::CloseHandle(static_cast<HANDLE>(handle));
}

fs::path DestinationFolder::path_of(std::string_view name) const { return path_ / utf8_path(name); }

std::optional<NameInfo> DestinationFolder::look(std::string_view name) const {
    if (!complete_) return std::nullopt;
    const os::Handle file = os::open_file(path_of(name), 0, os::SHARE_ALL, OPEN_EXISTING,
                                          FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT);
    BY_HANDLE_FILE_INFORMATION info{};
    if (!file.valid() || !::GetFileInformationByHandle(file.get(), &info)) return std::nullopt;
    const NameInfo::Kind kind = (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) ? NameInfo::Kind::link
                                : (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)   ? NameInfo::Kind::other
                                                                                       : NameInfo::Kind::file;
    return NameInfo{kind, info.dwVolumeSerialNumber, (std::uint64_t{info.nFileIndexHigh} << 32) | info.nFileIndexLow,
                    static_cast<std::int64_t>((std::uint64_t{info.nFileSizeHigh} << 32) | info.nFileSizeLow)};
}

void DestinationFolder::remove(std::string_view name) const noexcept {
    if (!complete_) return;
    try {
        ::DeleteFileW(path_of(name).c_str());
    } catch (...) {
    }
}

void DestinationFolder::rename(std::string_view from, std::string_view to) const {
    // Replaces a link at `to` itself; returns only once the new entry is on the drive.
    if (!::MoveFileExW(path_of(from).c_str(), path_of(to).c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        fail(::GetLastError(), path_of(to));
}

// The rename above was written through; NTFS journals its folders and FAT writes the entry with it.
void DestinationFolder::sync() const {}

}  // namespace wayfold::platform
