/*
 * Lists a folder and sizes its files through one open directory stream. The constructor leaves the
 * handle null on failure instead of throwing, and the other methods check for that or rely on
 * read_all having done so. Entry kinds come from the listing where it tells them, and from a stat
 * relative to the folder otherwise.
 */
#include "core/platform/volume_folders.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <system_error>

namespace wayfold::platform {

namespace {

DIR* as_dir(void* handle) { return static_cast<DIR*>(handle); }

// For entries whose type the listing does not tell, or that are links: costs a stat or two.
EntryKind kind_by_stat(int folder_fd, const char* name, unsigned char listed_type) {
    struct stat st {};
    bool link = listed_type == DT_LNK;
    // DT_UNKNOWN needs a look at the entry itself first, which settles all but links; an entry
    // that cannot be examined counts as a file.
    if (listed_type == DT_UNKNOWN) {
        if (::fstatat(folder_fd, name, &st, AT_SYMLINK_NOFOLLOW) != 0) return EntryKind::file;
        if (S_ISDIR(st.st_mode)) return EntryKind::folder;
        link = S_ISLNK(st.st_mode);
        if (!link) return EntryKind::file;
    }
    // Only links get here, and this stat follows them: a broken link fails it and so counts as a
    // file.
    if (::fstatat(folder_fd, name, &st, 0) != 0 || !S_ISDIR(st.st_mode)) return EntryKind::file;
    return link ? EntryKind::folder_link : EntryKind::folder;
}

}  // namespace

FolderReader::FolderReader(const std::string& path, bool follow_link) : path_(path) {
    if (path.find('\0') != std::string::npos) return;  // the system would read another path
    const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | (follow_link ? 0 : O_NOFOLLOW));
    if (fd < 0) return;
    handle_ = ::fdopendir(fd);
    // On success the stream owns the descriptor and closedir closes it; on failure it is still
    // ours to close.
    if (!handle_) ::close(fd);
}

FolderReader::~FolderReader() {
    if (handle_) ::closedir(as_dir(handle_));
}

bool FolderReader::read_into(std::vector<FolderEntry>& entries, std::size_t& count, std::size_t limit) {
    const int fd = ::dirfd(as_dir(handle_));
    // The limit is tested before readdir, so no entry is taken from the stream and then lost.
    while (count < limit) {
        // readdir returns null both at the end and on an error; only errno, cleared beforehand,
        // tells them apart.
        errno = 0;
        const dirent* entry = ::readdir(as_dir(handle_));
        if (!entry) return errno == 0;
        const std::string_view name = entry->d_name;
        if (name == "." || name == "..") continue;
        EntryKind kind = EntryKind::file;
        if (entry->d_type == DT_DIR)
            kind = EntryKind::folder;
        else if (entry->d_type == DT_LNK || entry->d_type == DT_UNKNOWN)
            kind = kind_by_stat(fd, entry->d_name, entry->d_type);
        put(entries, count, name, kind);
    }
    return true;
}

std::int64_t FolderReader::file_size(const std::string& name) const {
    struct stat st {};
    if (!handle_ || ::fstatat(::dirfd(as_dir(handle_)), name.c_str(), &st, 0) != 0) {
        // Reads errno before join_path runs, which could change it; without an open folder no call
        // set it, so EBADF is given.
        const std::error_code ec(handle_ ? errno : EBADF, std::generic_category());
        throw std::filesystem::filesystem_error("cannot get file size", join_path(path_, name), ec);
    }
    return static_cast<std::int64_t>(st.st_size);
}

}  // namespace wayfold::platform
