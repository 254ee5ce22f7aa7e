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

// The file a copy writes: a link or a special file in its place is removed rather than followed
// or written into.
int open_destination(const DestinationFolder& folder, const std::string& name, const fs::path& shown) {
    for (int attempt = 0;; ++attempt) {
        const int fd =
            ::openat(folder.fd(), name.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0666);
        if (fd < 0 && errno == EINTR) continue;
        if (fd < 0 && errno != ELOOP) fail(errno, shown);
        if (fd >= 0) {
            struct stat st {};
            if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) return fd;
            ::close(fd);
        }
        if (attempt > 0) fail(EEXIST, shown);
        folder.remove(name);
    }
}

// Reads exactly `size` bytes at `offset`; false when the file is shorter or cannot be read.
bool read_at(int fd, char* buffer, std::size_t size, std::int64_t offset) {
    for (std::size_t got = 0; got < size;) {
        const ssize_t n = ::pread(fd, buffer + got, size - got, offset + static_cast<std::int64_t>(got));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        got += static_cast<std::size_t>(n);
    }
    return true;
}

constexpr std::int64_t RESUME_CHECK = 1 << 20;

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
    : source_path_(source), destination_path_(shown) {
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
        // Two copies appending to one file would interleave their chunks.
        if (::flock(destination_, LOCK_EX | LOCK_NB) != 0)
            throw std::runtime_error("Another copy is writing " + shown.string());
        const struct stat to = stat_or_fail(destination_, shown);
        if (to.st_dev == from.st_dev && to.st_ino == from.st_ino)
            throw std::runtime_error("Source and destination are the same file: " + shown.string());
        if (resume && to.st_size > 0 && to.st_size < from.st_size) {
            const std::int64_t length = std::min<std::int64_t>(to.st_size, RESUME_CHECK);
            const std::int64_t offset = to.st_size - length;
            char* const ours = buffer_of(2 * static_cast<std::size_t>(length));
            char* const theirs = ours + length;
            if (read_at(destination_, ours, length, offset) && read_at(source_, theirs, length, offset) &&
                std::equal(ours, ours + length, theirs))
                resumed_from_ = to.st_size;
        }
        if (resumed_from_ == 0 && to.st_size != 0 && ::ftruncate(destination_, 0) != 0) fail(errno, shown);
        if (::lseek(source_, resumed_from_, SEEK_SET) < 0) fail(errno, source);
        if (::lseek(destination_, resumed_from_, SEEK_SET) < 0) fail(errno, shown);
        ::posix_fadvise(source_, 0, 0, POSIX_FADV_SEQUENTIAL);
    } catch (...) {
        close_quietly(source_);
        close_quietly(destination_);
        throw;
    }
}

void FileCopy::read_resumed(const std::function<void(const char*, std::size_t)>& on_bytes) {
    char* const buffer = buffer_of(RESUME_CHECK);
    for (std::int64_t at = 0; at < resumed_from_;) {
        const std::size_t size = static_cast<std::size_t>(std::min(RESUME_CHECK, resumed_from_ - at));
        if (!read_at(source_, buffer, size, at)) fail(errno ? errno : EIO, source_path_);
        on_bytes(buffer, size);
        at += static_cast<std::int64_t>(size);
    }
}

FileCopy::~FileCopy() {
    close_quietly(source_);
    close_quietly(destination_);
}

std::size_t FileCopy::copy_chunk(std::size_t limit) {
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

std::size_t FileCopy::copy_plain(std::size_t limit) {
    char* const buffer = buffer_of(limit);
    std::size_t filled = 0;
    while (filled < limit) {
        const ssize_t n = ::read(source_, buffer + filled, limit - filled);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) fail(errno, source_path_);
        if (n == 0) break;
        filled += static_cast<std::size_t>(n);
    }
    if (on_bytes_ && filled > 0) on_bytes_(buffer, filled);
    for (std::size_t written = 0; written < filled;) {
        const ssize_t n = ::write(destination_, buffer + written, filled - written);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) fail(errno, destination_path_);
        written += static_cast<std::size_t>(n);
    }
    return filled;
}

void FileCopy::finish() {
    // EINVAL: a special file (a device, a pipe) that has nothing to flush.
    if (::fsync(destination_) != 0 && errno != EINVAL) fail(errno, destination_path_);
    if (::close(std::exchange(destination_, -1)) != 0 && errno != EINTR) fail(errno, destination_path_);
    close_quietly(source_);
}

}  // namespace wayfold::platform
