#include "core/platform/copy_file.hpp"
#include "core/platform/remove_below.hpp"
#include "os/windows.hpp"

#include <stdexcept>
#include <vector>

namespace wayfold::platform {

namespace {

BY_HANDLE_FILE_INFORMATION info_of(const os::Handle& handle) {
    BY_HANDLE_FILE_INFORMATION info{};
    if (!::GetFileInformationByHandle(handle.get(), &info)) info.dwFileAttributes = INVALID_FILE_ATTRIBUTES;
    return info;
}

}  // namespace

// Windows opens no name relative to an open folder, so each folder on the way is held open without
// sharing the right to rename or delete it: while held, no folder on the way can be swapped for a
// link, and each is checked to be a real folder (no link, no junction) once held. The root is held
// so for the life of the object.
constexpr DWORD NO_RENAME = FILE_SHARE_READ | FILE_SHARE_WRITE;

FolderBelow::FolderBelow(const std::filesystem::path& root, bool follow_link) : root_(root) {
    os::Handle held = os::open_file(root, FILE_READ_ATTRIBUTES, NO_RENAME, OPEN_EXISTING,
                                    FILE_FLAG_BACKUP_SEMANTICS | (follow_link ? 0 : FILE_FLAG_OPEN_REPARSE_POINT));
    if (!held.valid()) throw std::runtime_error(os_error_text(static_cast<int>(::GetLastError()), root));
    const DWORD attributes = info_of(held).dwFileAttributes;
    if (!follow_link && attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT))
        throw std::runtime_error("The folder is now a link: " + utf8_text(root));
    if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY))
        throw std::runtime_error("Not a folder: " + utf8_text(root));
    handle_ = held.release();
}

FolderBelow::~FolderBelow() { os::Handle closed(static_cast<HANDLE>(handle_)); }

void FolderBelow::remove_file(std::string_view relative) const {
    const auto names = names_below(relative);
    const std::filesystem::path shown = root_ / utf8_path(relative);
    std::vector<os::Handle> held;
    std::filesystem::path folder = root_;
    for (std::size_t i = 0; i + 1 < names.size(); ++i) {
        folder /= utf8_path(names[i]);
        held.push_back(os::open_file(folder, FILE_READ_ATTRIBUTES, NO_RENAME, OPEN_EXISTING,
                                     FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT));
        if (!held.back().valid()) {
            const DWORD code = ::GetLastError();
            if (code == ERROR_DIRECTORY) throw std::runtime_error("Not a folder inside the folder: " + names[i]);
            throw std::runtime_error(os_error_text(static_cast<int>(code), shown));
        }
        const DWORD attributes = info_of(held.back()).dwFileAttributes;
        if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY) ||
            (attributes & FILE_ATTRIBUTE_REPARSE_POINT))
            throw std::runtime_error("Not a folder inside the folder: " + names[i]);
    }
    const std::filesystem::path target = folder / utf8_path(names.back());
    const os::Handle file = os::open_file(target, DELETE | FILE_READ_ATTRIBUTES, os::SHARE_ALL, OPEN_EXISTING,
                                          FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT);
    if (!file.valid()) throw std::runtime_error(os_error_text(static_cast<int>(::GetLastError()), shown));
    const DWORD attributes = info_of(file).dwFileAttributes;
    if (attributes == INVALID_FILE_ATTRIBUTES ||
        (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DEVICE)))
        throw std::runtime_error("Not a regular file: " + utf8_text(shown));
    // Deletes the very file checked above, through its handle.
    FILE_DISPOSITION_INFO disposition{TRUE};
    if (!::SetFileInformationByHandle(file.get(), FileDispositionInfo, &disposition, sizeof disposition))
        throw std::runtime_error(os_error_text(static_cast<int>(::GetLastError()), shown));
}

void FolderBelow::remove_empty(const std::vector<std::string>& names, std::size_t keep) const noexcept {
    // Each folder opened for deletion without following a link and checked to be a real folder;
    // the system refuses to delete one that is not empty. The ones above stay held meanwhile.
    std::vector<os::Handle> held;
    std::filesystem::path folder = root_;
    for (const std::string& name : names) {
        folder /= utf8_path(name);
        held.push_back(os::open_file(folder, DELETE | FILE_READ_ATTRIBUTES, NO_RENAME, OPEN_EXISTING,
                                     FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT));
        if (!held.back().valid()) return;
        const DWORD attributes = info_of(held.back()).dwFileAttributes;
        if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY) ||
            (attributes & FILE_ATTRIBUTE_REPARSE_POINT))
            return;
    }
    for (std::size_t i = names.size(); i-- > keep;) {
        FILE_DISPOSITION_INFO disposition{TRUE};
        if (!::SetFileInformationByHandle(held[i].get(), FileDispositionInfo, &disposition, sizeof disposition)) return;
        held.pop_back();  // closing the handle deletes the folder, before its parent is tried
    }
}

}  // namespace wayfold::platform
