#include "platform/copy_file.hpp"

#include <cerrno>
#include <fcntl.h>
#include <stdexcept>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>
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

// The new name lives in the folder: flush that too, so an unplugged drive keeps the file. A file
// system that cannot flush a folder has nothing to flush there.
void sync_folder(const fs::path& file) {
    const fs::path folder = file.has_parent_path() ? file.parent_path() : fs::path(".");
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    const bool synced = ::fsync(fd) == 0;
    const int code = errno;
    ::close(fd);
    if (!synced && code != EINVAL && code != ENOTSUP) fail(code, folder);
}

}  // namespace

std::optional<PathInfo> path_info(const fs::path& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return std::nullopt;
    return PathInfo{static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino),
                    static_cast<std::int64_t>(st.st_size)};
}

std::string os_error_text(int code, const fs::path& path) {
    return std::generic_category().message(code) + " (os error " + std::to_string(code) + "): " + path.string();
}

FileCopy::FileCopy(const fs::path& source, const fs::path& destination)
    : source_path_(source), destination_path_(destination) {
    // Without O_NONBLOCK, opening a FIFO waits for a writer that may never come.
    source_ = open_or_fail(source, O_RDONLY | O_NONBLOCK);
    try {
        const struct stat from = stat_or_fail(source_, source);
        if (S_ISDIR(from.st_mode)) fail(EISDIR, source);
        // A FIFO, a device or /dev/zero would hold a worker forever or fill the drive.
        if (!S_ISREG(from.st_mode)) throw std::runtime_error("Source is not a regular file: " + source.string());
        if (::fcntl(source_, F_SETFL, ::fcntl(source_, F_GETFL) & ~O_NONBLOCK) != 0) fail(errno, source);
        // Not truncated on opening: the destination may be the source under another name.
        destination_ = open_or_fail(destination, O_WRONLY | O_CREAT);
        const struct stat to = stat_or_fail(destination_, destination);
        if (to.st_dev == from.st_dev && to.st_ino == from.st_ino)
            throw std::runtime_error("Source and destination are the same file: " + destination.string());
        if (S_ISREG(to.st_mode) && ::ftruncate(destination_, 0) != 0) fail(errno, destination);
        ::posix_fadvise(source_, 0, 0, POSIX_FADV_SEQUENTIAL);
    } catch (...) {
        close_quietly(source_);
        close_quietly(destination_);
        throw;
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
    sync_folder(destination_path_);
    close_quietly(source_);
}

}  // namespace wayfold::platform
