/*
 * Lists a folder through a Windows find handle and sizes files by opening them by path. Opening
 * the search already yields its first entry, so the reader stays one entry ahead: the constructor
 * stores that entry, and read_into hands it on before fetching the next. A null handle means the
 * folder could not be opened, while a listing without a find handle is an open but empty folder.
 */
#include "core/platform/volume_folders.hpp"
#include "os/windows.hpp"

#include <filesystem>
#include <memory>
#include <system_error>

namespace wayfold::platform {

namespace {

// Owned through the reader's `handle_`. While `pending` is false, `entry` holds nothing to hand
// out.
struct Listing {
    HANDLE find = INVALID_HANDLE_VALUE;
    WIN32_FIND_DATAW entry{};  // the next one, already read
    bool pending = false;
};

Listing* as_listing(void* handle) { return static_cast<Listing*>(handle); }

// dwReserved0 holds the reparse tag only when the reparse attribute is set, hence the order of the
// tests. Reparse points with other tags are not links here, so kind_of reports such directories as
// plain folders.
bool is_folder_link(const WIN32_FIND_DATAW& entry) {
    return (entry.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) &&
           (entry.dwReserved0 == IO_REPARSE_TAG_SYMLINK || entry.dwReserved0 == IO_REPARSE_TAG_MOUNT_POINT);
}

EntryKind kind_of(const WIN32_FIND_DATAW& entry) {
    if (!(entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) return EntryKind::file;
    return is_folder_link(entry) ? EntryKind::folder_link : EntryKind::folder;
}

}  // namespace

FolderReader::FolderReader(const std::string& path, bool follow_link) : path_(path) {
    if (path.find('\0') != std::string::npos) return;  // the system would read another path
    const std::filesystem::path folder = utf8_path(path);
    // These are the attributes of the path itself, not of a link's target, so the test for a
    // reparse point below can see a link.
    const DWORD attributes = ::GetFileAttributesW(folder.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY)) return;
    if (!follow_link && (attributes & FILE_ATTRIBUTE_REPARSE_POINT)) return;
    // Owned here until the end, so that the early return below frees it.
    auto listing = std::make_unique<Listing>();
    const std::wstring pattern = (folder / L"*").wstring();
    listing->find = ::FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &listing->entry, FindExSearchNameMatch,
                                       nullptr, FIND_FIRST_EX_LARGE_FETCH);
    if (listing->find == INVALID_HANDLE_VALUE) {
        // An empty folder (a drive's root has not even "." and "..") is still a folder.
        if (::GetLastError() != ERROR_FILE_NOT_FOUND) return;
    } else {
        listing->pending = true;
    }
    handle_ = listing.release();
}

FolderReader::~FolderReader() {
    if (!handle_) return;
    // The find handle is invalid for an empty folder, which has nothing to close.
    if (as_listing(handle_)->find != INVALID_HANDLE_VALUE) ::FindClose(as_listing(handle_)->find);
    delete as_listing(handle_);
}

bool FolderReader::read_into(std::vector<FolderEntry>& entries, std::size_t& count, std::size_t limit) {
    Listing& listing = *as_listing(handle_);
    while (count < limit && listing.pending) {
        const std::wstring_view name = listing.entry.cFileName;
        // Must come before FindNextFileW, which overwrites the entry. Once the limit is reached,
        // the entry read ahead stays pending for a later call.
        if (name != L"." && name != L"..") put(entries, count, os::to_utf8(name), kind_of(listing.entry));
        listing.pending = ::FindNextFileW(listing.find, &listing.entry);
        // Entries put before the failure remain counted, so read_all keeps them although it
        // returns false.
        if (!listing.pending && ::GetLastError() != ERROR_NO_MORE_FILES) return false;
    }
    return true;
}

std::int64_t FolderReader::file_size(const std::string& name) const {
    const std::filesystem::path file = utf8_path(join_path(path_, name));
    // Opened, not merely looked up, so that a link answers for the file it leads to.
    const os::Handle handle =
        os::open_file(file, FILE_READ_ATTRIBUTES, os::SHARE_ALL, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS);
    LARGE_INTEGER size{};
    // Without an open folder the size is refused even if the file could be opened, and the error
    // is then ERROR_INVALID_HANDLE, as GetLastError would tell nothing of that.
    if (!handle_ || !handle.valid() || !::GetFileSizeEx(handle.get(), &size)) {
        const std::error_code ec(static_cast<int>(handle_ ? ::GetLastError() : ERROR_INVALID_HANDLE),
                                 std::system_category());
        throw std::filesystem::filesystem_error("cannot get file size", file, ec);
    }
    return size.QuadPart;
}

}  // namespace wayfold::platform
