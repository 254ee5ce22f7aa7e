#include "core/platform/copy_file.hpp"
#include "os/errors.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <stdexcept>
#include <system_error>
#include <utility>

namespace wayfold::platform {

namespace fs = std::filesystem;

namespace {

[[noreturn]] void fail(int code, const fs::path& path) { throw std::runtime_error(os_error_text(code, path)); }

int open_or_fail(const fs::path& path, int flags) {
    int fd;
    do {
        fd = ::open(path.c_str(), flags | O_CLOEXEC, 0666);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) fail(errno, path);
    return fd;
}

struct stat stat_or_fail(int fd, const fs::path& path) {
    struct stat st {};
    if (::fstat(fd, &st) != 0) fail(errno, path);
    return st;
}

void close_quietly(int& fd) {
    if (fd >= 0) ::close(fd);
    fd = -1;
}

bool same_file(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// The file a copy writes, locked: nothing but a regular file of one name is written into. A link, a
// special file or a file of several names in its place is removed and the name made anew; a file of
// several names only once locked, so that no copy under way loses its file. The lock comes after
// the open, so the name may meanwhile have been renamed or removed by the copy that held it: the
// file is then no longer at the name, and the name is opened again.
int open_destination(const DestinationFolder& folder, const std::string& name, const fs::path& shown) {
    for (int attempt = 0; attempt < 8; ++attempt) {
        const int fd =
            ::openat(folder.fd(), name.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0666);
        if (fd < 0 && errno == EINTR) continue;
        if (fd < 0 && errno != ELOOP) fail(errno, shown);
        struct stat at_name {};
        const auto name_is = [&](auto holds) {
            return ::fstatat(folder.fd(), name.c_str(), &at_name, AT_SYMLINK_NOFOLLOW) == 0 && holds(at_name);
        };
        // No copy holds a link or a special file: only what is still one at the name is removed.
        if (fd < 0) {
            if (name_is([](const struct stat& at) { return S_ISLNK(at.st_mode); })) folder.remove(name);
            continue;
        }
        struct stat st {};
        if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
            ::close(fd);
            if (name_is([&](const struct stat& at) { return same_file(at, st) && !S_ISREG(at.st_mode); }))
                folder.remove(name);
            continue;
        }
        // Two copies appending to one file would interleave their chunks.
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            ::close(fd);
            throw std::runtime_error("Another copy is writing " + shown.string());
        }
        const bool still_there =
            name_is([&](const struct stat& at) { return same_file(at, st); }) && ::fstat(fd, &st) == 0;
        if (still_there && st.st_nlink == 1) return fd;
        if (still_there) folder.remove(name);
        ::close(fd);
    }
    fail(EEXIST, shown);
}

// Reads up to `size` bytes at `offset`, or at the file's own offset when it is negative; fewer
// only at the end or on a fault, which sets errno.
std::size_t read_up_to(int fd, char* buffer, std::size_t size, std::int64_t offset) {
    std::size_t got = 0;
    while (got < size) {
        const ssize_t n = offset < 0 ? ::read(fd, buffer + got, size - got)
                                     : ::pread(fd, buffer + got, size - got, offset + static_cast<std::int64_t>(got));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            if (n == 0) errno = 0;
            break;
        }
        got += static_cast<std::size_t>(n);
    }
    return got;
}

}  // namespace

std::optional<PathInfo> path_info(const fs::path& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return std::nullopt;
    return PathInfo{static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino),
                    static_cast<std::int64_t>(st.st_size)};
}

std::string os_error_text(int code, const fs::path& path) {
    return os::error_text(std::error_code(code, std::generic_category())) + ": " + path.string();
}

FileCopy::FileCopy(const fs::path& source, const DestinationFolder& folder, const std::string& name, bool resume,
                   const fs::path& shown)
    : source_path_(source), destination_path_(shown), folder_(folder), name_(name) {
    // Without O_NONBLOCK, opening a FIFO waits for a writer that may never come.
    source_ = open_or_fail(source, O_RDONLY | O_NONBLOCK);
    try {
        const struct stat from = stat_or_fail(source_, source);
        if (S_ISDIR(from.st_mode)) fail(EISDIR, source);
        // A FIFO, a device or /dev/zero would hold a worker forever or fill the drive.
        if (!S_ISREG(from.st_mode)) throw std::runtime_error("Source is not a regular file: " + source.string());
        if (::fcntl(source_, F_SETFL, ::fcntl(source_, F_GETFL) & ~O_NONBLOCK) != 0) fail(errno, source);
        destination_ = open_destination(folder, name, shown);
        if (::fcntl(destination_, F_SETFL, ::fcntl(destination_, F_GETFL) & ~O_NONBLOCK) != 0) fail(errno, shown);
        const struct stat to = stat_or_fail(destination_, shown);
        if (same_file(to, from))
            throw std::runtime_error("Source and destination are the same file: " + shown.string());
        if (resume && to.st_size > 0 && to.st_size < from.st_size) kept_ = to.st_size;
        if (kept_ == 0 && to.st_size != 0 && ::ftruncate(destination_, 0) != 0) fail(errno, shown);
        if (::lseek(destination_, kept_, SEEK_SET) < 0) fail(errno, shown);
        ::posix_fadvise(source_, 0, 0, POSIX_FADV_SEQUENTIAL);
        // The kept file is read back from its start to be compared with the source.
        if (kept_ > 0) ::posix_fadvise(destination_, 0, kept_, POSIX_FADV_SEQUENTIAL);
    } catch (...) {
        close_files();
        throw;
    }
}

FileCopy::~FileCopy() { close_files(); }

void FileCopy::close_files() noexcept {
    close_quietly(source_);
    close_quietly(destination_);
}

std::size_t FileCopy::copy_fresh(std::size_t limit) {
    std::size_t copied = 0;
    while (copied < limit && !plain_ && !on_bytes_) {
        const ssize_t n = ::copy_file_range(source_, nullptr, destination_, nullptr, limit - copied, 0);
        if (n > 0) {
            copied += static_cast<std::size_t>(n);
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else {
            // Either the kernel cannot copy between these two files (EXDEV from another file system,
            // EINVAL, ENOSYS, ...), or it reports an end that may be false (files without a size,
            // as in /proc). Plain reads and writes go on from the same offsets, settle the end, and
            // name the file that fails if the fault is real.
            plain_ = true;
        }
    }
    if (copied < limit) copied += copy_plain(limit - copied);
    return copied;
}

std::size_t FileCopy::read_source(char* buffer, std::size_t size) {
    const std::size_t got = read_up_to(source_, buffer, size, -1);
    if (got < size && errno != 0) fail(errno, source_path_);
    return got;
}

std::size_t FileCopy::read_destination_at(char* buffer, std::size_t size, std::int64_t offset) {
    return read_up_to(destination_, buffer, size, offset);
}

void FileCopy::write_destination(const char* buffer, std::size_t size) {
    for (std::size_t written = 0; written < size;) {
        const ssize_t n = ::write(destination_, buffer + written, size - written);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) fail(errno, destination_path_);
        written += static_cast<std::size_t>(n);
    }
}

void FileCopy::place_destination(std::int64_t at, bool cut) {
    if (cut && ::ftruncate(destination_, at) != 0) fail(errno, destination_path_);
    if (::lseek(destination_, at, SEEK_SET) < 0) fail(errno, destination_path_);
}

void FileCopy::finish() {
    // EINVAL: a special file (a device, a pipe) that has nothing to flush.
    if (::fsync(destination_) != 0 && errno != EINVAL) fail(errno, destination_path_);
    close_quietly(source_);
}

void FileCopy::rename_to(std::string_view to) {
    folder_.rename(name_, to);
    if (::close(std::exchange(destination_, -1)) != 0 && errno != EINTR) fail(errno, destination_path_);
}

void FileCopy::discard() noexcept {
    if (destination_ >= 0) folder_.remove(name_);
    close_files();
}

}  // namespace wayfold::platform
