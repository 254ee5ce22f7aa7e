/*
 * Puts text on the disk through raw descriptors, by swapping in a whole new file or by adding to
 * an open one. Reported failures become a std::system_error built from errno, so cleanup between a
 * failed call and fail must save and restore it. An AppendFile keeps one descriptor open from
 * constructor to destructor.
 */
#include "core/platform/files.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <string>
#include <system_error>

namespace wayfold::platform {

namespace {

[[noreturn]] void fail(const std::string& what, const std::filesystem::path& path) {
    throw std::system_error(errno, std::generic_category(), what + " " + path.string());
}

}  // namespace

void replace_file_atomically(const std::filesystem::path& path, std::string_view content) {
    static std::atomic<unsigned> counter{0};
    std::filesystem::path temp = path;
    // In process 412 the first call turns "a.json" into "a.json.tmp-412-0"; the counter keeps
    // concurrent calls apart.
    temp += ".tmp-" + std::to_string(::getpid()) + "-" + std::to_string(counter++);
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) fail("Cannot create", temp);
    std::size_t written = 0;
    while (written < content.size()) {
        const ssize_t n = ::write(fd, content.data() + written, content.size() - written);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            const int saved = errno;
            ::close(fd);
            ::unlink(temp.c_str());
            errno = saved;
            fail("Cannot write", temp);
        }
        // A write may take only part: after 4 of 10 bytes, the next pass sends the remaining 6.
        written += static_cast<std::size_t>(n);
    }
    const bool synced = ::fsync(fd) == 0;
    int saved = errno;
    const bool closed = ::close(fd) == 0;
    // A failed fsync keeps its own errno; otherwise the one left by close counts.
    if (synced) saved = errno;
    if (!synced || !closed) {
        ::unlink(temp.c_str());
        errno = saved;
        fail("Cannot flush", temp);
    }
    if (::rename(temp.c_str(), path.c_str()) != 0) {
        const int saved = errno;
        ::unlink(temp.c_str());
        errno = saved;
        fail("Cannot replace", path);
    }
}

void flush_file(const std::filesystem::path& path) {
    // O_NOFOLLOW refuses a link only as the last part of the path.
    const int file = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (file < 0) fail("Cannot open", path);
    const int flushed = ::fdatasync(file);
    const int error = errno;
    ::close(file);
    errno = error;
    if (flushed != 0) fail("Cannot flush", path);
}

AppendFile::AppendFile(const std::filesystem::path& path) : path_(path) {
    file_ = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (file_ < 0) fail("Cannot open", path);
}

AppendFile::~AppendFile() { ::close(file_); }

void AppendFile::append(std::string_view text, bool flush) {
    // Empty text writes nothing, yet a requested flush still runs.
    for (std::size_t written = 0; written < text.size();) {
        const ssize_t n = ::write(file_, text.data() + written, text.size() - written);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) fail("Cannot write", path_);
        written += static_cast<std::size_t>(n);
    }
    if (flush) this->flush();
}

void AppendFile::flush() {
    // fdatasync also stores the new file size, without which appended bytes could not be read
    // back.
    if (::fdatasync(file_) != 0) fail("Cannot flush", path_);
}

}  // namespace wayfold::platform
