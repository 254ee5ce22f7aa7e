/*
 * Walks from the root folder to the file's parent one open descriptor at a time, then checks and
 * unlinks the last name relative to that parent. Since each step starts from a descriptor and not
 * from a path, renaming a folder meanwhile cannot redirect the walk.
 */
#include "platform/remove_below.hpp"

#include "platform/copy_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace wayfold::platform {

namespace {

class Fd {
public:
    explicit Fd(int fd) : fd_(fd) {}
    ~Fd() {
        if (fd_ >= 0) ::close(fd_);
    }
    Fd(const Fd&) = delete;
    // Swapping hands the old descriptor to the source object, whose destructor closes it; after
    // each step of the walk that is the parent just left.
    Fd& operator=(Fd&& other) noexcept {
        std::swap(fd_, other.fd_);
        return *this;
    }
    int get() const { return fd_; }

private:
    int fd_;
};

}  // namespace

void remove_file_below(const std::filesystem::path& root, std::string_view relative) {
    const auto names = names_below(relative);
    const std::filesystem::path shown = root / utf8_path(relative);
    // No O_NOFOLLOW here: the root itself may be a link.
    Fd folder(::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folder.get() < 0) throw std::runtime_error(os_error_text(errno, root));
    // For "a/b/c" this opens a, then b; c is left for the checks below.
    for (std::size_t i = 0; i + 1 < names.size(); ++i) {
        Fd next(::openat(folder.get(), names[i].c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (next.get() < 0) {
            // With these flags a link or a plain file in the middle of the path fails with one of
            // these two codes.
            if (errno == ELOOP || errno == ENOTDIR) throw std::runtime_error("Not a folder inside the folder: " + names[i]);
            throw std::runtime_error(os_error_text(errno, shown));
        }
        folder = std::move(next);
    }
    struct stat info {};
    if (::fstatat(folder.get(), names.back().c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0)
        throw std::runtime_error(os_error_text(errno, shown));
    if (!S_ISREG(info.st_mode)) throw std::runtime_error("Not a regular file: " + shown.string());
    // Flag 0 refuses folders, and a link put here after the check would itself be removed, not its
    // target.
    if (::unlinkat(folder.get(), names.back().c_str(), 0) != 0) throw std::runtime_error(os_error_text(errno, shown));
}

}  // namespace wayfold::platform
