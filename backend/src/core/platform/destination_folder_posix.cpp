/*
 * Walks from the root down to the target folder, opening each name relative to the descriptor of
 * the folder before it and keeping the descriptors in held_. The constructor does the whole walk;
 * the lookups, removals and renames then work on a bare name relative to the last descriptor, so
 * moving or swapping a folder on the way no longer redirects them. path_ serves for messages and
 * path_of, not for those calls. A walk that ended early leaves complete_ false, and rename and
 * sync require a complete one.
 */
#include "core/platform/copy_file.hpp"
#include "core/platform/destination_folder.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace wayfold::platform {

namespace fs = std::filesystem;

namespace {

[[noreturn]] void fail(int code, const fs::path& path) { throw std::runtime_error(os_error_text(code, path)); }

int open_folder(int at, const char* name, int flags) {
    int fd;
    do {
        fd = ::openat(at, name, O_RDONLY | O_DIRECTORY | O_CLOEXEC | flags);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

}  // namespace

DestinationFolder::DestinationFolder(const fs::path& root, const std::vector<std::string>& names, bool create)
    : path_(root) {
    try {
        int fd = open_folder(AT_FDCWD, root.c_str(), 0);
        if (fd < 0 && errno == ENOENT && create) {
            std::error_code ec;
            fs::create_directories(root, ec);
            if (ec) fail(ec.value(), root);
            fd = open_folder(AT_FDCWD, root.c_str(), 0);
        }
        // Returns with held_ still empty, so fd() has no descriptor to give; complete_ has to be
        // checked before it is used.
        if (fd < 0 && errno == ENOENT && !create) {
            complete_ = false;
            return;
        }
        if (fd < 0) fail(errno, root);
        held_.push_back(fd);
        for (const std::string& name : names) {
            // Extended before the open so that an error names the folder that failed. An
            // incomplete walk leaves it at the first missing folder: names "a", "b" with "a"
            // absent end at root/a.
            path_ /= utf8_path(name);
            fd = open_folder(held_.back(), name.c_str(), O_NOFOLLOW);
            if (fd < 0 && errno == ENOENT) {
                if (!create) {
                    complete_ = false;
                    return;
                }
                // Someone else making it meanwhile is fine; the open below tells what it is.
                if (::mkdirat(held_.back(), name.c_str(), 0777) != 0 && errno != EEXIST) fail(errno, path_);
                fd = open_folder(held_.back(), name.c_str(), O_NOFOLLOW);
            }
            // A link refused by O_NOFOLLOW can give either code, and a plain file gives ENOTDIR as
            // well, so the entry itself is examined to tell them apart.
            if (fd < 0 && (errno == ELOOP || errno == ENOTDIR)) {
                struct stat st {};
                if (::fstatat(held_.back(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode))
                    throw LinkInPath(path_);
                fail(ENOTDIR, path_);
            }
            if (fd < 0) fail(errno, path_);
            held_.push_back(fd);
        }
    } catch (...) {
        // The destructor does not run for an object whose constructor threw, so the descriptors
        // gathered so far are closed here.
        for (const int held : held_) ::close(held);
        throw;
    }
}

DestinationFolder::~DestinationFolder() {
    for (const int fd : held_) ::close(fd);
}

fs::path DestinationFolder::path_of(std::string_view name) const { return path_ / utf8_path(name); }

std::optional<NameInfo> DestinationFolder::look(std::string_view name) const {
    if (!complete_) return std::nullopt;
    struct stat st {};
    // Any failure reads as nothing there, not only a missing name.
    if (::fstatat(fd(), std::string(name).c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return std::nullopt;
    const NameInfo::Kind kind = S_ISREG(st.st_mode)   ? NameInfo::Kind::file
                                : S_ISLNK(st.st_mode) ? NameInfo::Kind::link
                                                      : NameInfo::Kind::other;
    return NameInfo{kind, static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino),
                    static_cast<std::int64_t>(st.st_size)};
}

void DestinationFolder::remove(std::string_view name) const noexcept {
    if (complete_) ::unlinkat(fd(), std::string(name).c_str(), 0);
}

void DestinationFolder::rename(std::string_view from, std::string_view to) const {
    if (::renameat(fd(), std::string(from).c_str(), fd(), std::string(to).c_str()) != 0) fail(errno, path_of(to));
}

void DestinationFolder::sync() const {
    // A file system that cannot flush a folder has nothing to flush there.
    if (::fsync(fd()) != 0 && errno != EINVAL && errno != ENOTSUP) fail(errno, path_);
}

}  // namespace wayfold::platform
