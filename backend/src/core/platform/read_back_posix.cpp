#include "core/platform/copy_file.hpp"
#include "core/platform/read_back.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <stdexcept>

namespace wayfold::platform {

void read_from_drive(const std::filesystem::path& path, const std::function<void(const char*, std::size_t)>& on_bytes) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) throw std::runtime_error(os_error_text(errno, path));
    const std::unique_ptr<int, void (*)(int*)> closer(new int(fd), [](int* held) {
        ::close(*held);
        delete held;
    });
    // Clean pages only: a flushed file's are dropped, so the reads below reach the drive.
    ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
    ::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
    constexpr std::size_t BLOCK = 1 << 20;
    const auto buffer = std::make_unique_for_overwrite<char[]>(BLOCK);
    for (;;) {
        const ssize_t n = ::read(fd, buffer.get(), BLOCK);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) throw std::runtime_error(os_error_text(errno, path));
        if (n == 0) break;
        on_bytes(buffer.get(), static_cast<std::size_t>(n));
    }
    // What was read to check it need not stay in memory either.
    ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
}

}  // namespace wayfold::platform
