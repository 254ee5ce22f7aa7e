/*
 * Removes files and empty folders on POSIX by walking down from one open descriptor, a name at a
 * time, instead of resolving a full path again. The constructor keeps the root's descriptor in
 * handle_, where both removals start, and the destructor closes it. remove_file holds just the
 * folder it has reached, while remove_empty keeps the whole chain, as it needs each parent again
 * on the way up.
 */
#include "core/platform/copy_file.hpp"
#include "core/platform/remove_below.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace wayfold::platform {

namespace {

// Owns one descriptor and closes it when destroyed; a negative value means there is none.
class Fd {
public:
    explicit Fd(int fd) : fd_(fd) {}
    ~Fd() {
        if (fd_ >= 0) ::close(fd_);
    }
    Fd(const Fd&) = delete;
    Fd(Fd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    // Swaps, so the descriptor held before is closed when `other` is destroyed.
    Fd& operator=(Fd&& other) noexcept {
        std::swap(fd_, other.fd_);
        return *this;
    }
    int get() const { return fd_; }

private:
    int fd_;
};

// Undoes the constructor's cast: the pointer's value is the descriptor number itself and must not
// be dereferenced.
int descriptor(void* handle) { return static_cast<int>(reinterpret_cast<std::intptr_t>(handle)); }

}  // namespace

FolderBelow::FolderBelow(const std::filesystem::path& root, bool follow_link) : root_(root) {
    const int fd = ::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | (follow_link ? 0 : O_NOFOLLOW));
    if (fd < 0) {
        // Saved first, because lstat below may overwrite errno.
        const int error = errno;
        struct stat info {};
        if (!follow_link && ::lstat(root.c_str(), &info) == 0 && S_ISLNK(info.st_mode))
            throw std::runtime_error("The folder is now a link: " + root.string());
        throw std::runtime_error(os_error_text(error, root));
    }
    handle_ = reinterpret_cast<void*>(static_cast<std::intptr_t>(fd));
}

FolderBelow::~FolderBelow() { ::close(descriptor(handle_)); }

void FolderBelow::remove_file(std::string_view relative) const {
    const auto names = names_below(relative);
    const std::filesystem::path shown = root_ / utf8_path(relative);
    int folder = descriptor(handle_);
    Fd held(-1);
    for (std::size_t i = 0; i + 1 < names.size(); ++i) {
        Fd next(::openat(folder, names[i].c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (next.get() < 0) {
            // What a link or a plain file in a folder's place gives with these flags.
            if (errno == ELOOP || errno == ENOTDIR)
                throw std::runtime_error("Not a folder inside the folder: " + names[i]);
            throw std::runtime_error(os_error_text(errno, shown));
        }
        // The parent can be closed from here on, since `next` is already open.
        held = std::move(next);
        folder = held.get();
    }
    struct stat info {};
    // Looks at the last name itself, so a link to a regular file is refused too.
    if (::fstatat(folder, names.back().c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0)
        throw std::runtime_error(os_error_text(errno, shown));
    if (!S_ISREG(info.st_mode)) throw std::runtime_error("Not a regular file: " + shown.string());
    if (::unlinkat(folder, names.back().c_str(), 0) != 0) throw std::runtime_error(os_error_text(errno, shown));
}

void FolderBelow::remove_empty(const std::vector<std::string>& names, std::size_t keep) const noexcept {
    // Each folder opened relative to the one before, no link followed: the chain of descriptors
    // is the folders themselves, however the names change meanwhile.
    std::vector<Fd> held;
    int folder = descriptor(handle_);
    for (std::size_t i = 0; i + 1 < names.size(); ++i) {
        Fd next(::openat(folder, names[i].c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (next.get() < 0) return;
        // Read before the move below, which leaves -1 in `next`.
        folder = next.get();
        held.push_back(std::move(next));
    }
    // A folder that is not empty, or a link in the folder's place, is refused by the system itself.
    for (std::size_t i = names.size(); i-- > keep;) {
        // held[i] is the folder names[i], so the parent is one step back. For "a/b/c" with `keep`
        // 1, c is removed below held[1], then b below held[0], and a stays.
        const int parent = i == 0 ? descriptor(handle_) : held[i - 1].get();
        if (::unlinkat(parent, names[i].c_str(), AT_REMOVEDIR) != 0) return;
    }
}

}  // namespace wayfold::platform
