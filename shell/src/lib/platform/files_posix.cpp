/*
 * Chooses the user's cache folder, and writes an executable file into a folder the caller names.
 * The writer creates the folders, opens the last one without following a link, then opens the file
 * relative to that descriptor, so replacing the folder's path in between does not redirect the
 * write. The first failing step returns its system error, and descriptors still open are closed on
 * the way out.
 */
#include "platform/files.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <pwd.h>
#include <string>
#include <utility>

namespace fs = std::filesystem;

namespace wayfold::shell::platform {

namespace {

// Call it right after the failing call, since a later one may overwrite errno. In a return
// statement it is read before the destructors close anything.
std::error_code last_error() { return {errno, std::system_category()}; }

fs::path from_utf8(const std::string& text) { return fs::path(std::u8string(text.begin(), text.end())); }

// An empty HOME counts as unset; otherwise the cache folder would become the relative path
// ".cache".
fs::path home_folder() {
    if (const char* home = std::getenv("HOME"); home && *home) return from_utf8(home);
    if (const passwd* user = getpwuid(geteuid()); user && user->pw_dir) return from_utf8(user->pw_dir);
    return fs::temp_directory_path();
}

// mkdir -p with mode 0700 for every folder created; existing folders keep their mode.
std::error_code create_private_folders(const fs::path& folder) {
    fs::path partial;
    for (const auto& part : folder) {
        partial /= part;
        // A plain file in a folder's place also gives EEXIST; the next mkdir or the caller's
        // O_DIRECTORY open then fails on it.
        if (mkdir(partial.c_str(), 0700) != 0 && errno != EEXIST) return last_error();
    }
    return {};
}

class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    ~FileDescriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    int get() const { return fd_; }
    // Lets the caller see an error that only close reports. The member is set to -1 first, so the
    // destructor does not close the same number again, which may by then belong to another file.
    std::error_code close() {
        const int fd = std::exchange(fd_, -1);
        return ::close(fd) == 0 ? std::error_code{} : last_error();
    }

private:
    int fd_;
};

std::error_code write_all(int fd, std::span<const std::byte> bytes) {
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR) continue;
            return last_error();
        }
        // A write may take fewer bytes than asked: with 60 of 100 written, the next round starts
        // at the remaining 40.
        bytes = bytes.subspan(static_cast<size_t>(written));
    }
    return {};
}

}  // namespace

fs::path user_cache_folder() {
    // A relative XDG path is invalid by the XDG rules and is ignored.
    if (const char* cache = std::getenv("XDG_CACHE_HOME"); cache && *cache == '/') return from_utf8(cache);
    return home_folder() / ".cache";
}

std::error_code write_private_executable(const fs::path& folder, std::string_view file_name,
                                         std::span<const std::byte> bytes) {
    if (auto error = create_private_folders(folder)) return error;
    FileDescriptor directory(open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (directory.get() < 0) return last_error();
    // A file that the running backend executes cannot be opened for writing (ETXTBSY).
    FileDescriptor file(openat(directory.get(), std::string(file_name).c_str(),
                               O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0700));
    if (file.get() < 0) return last_error();
    // An earlier copy may have been left with other permissions.
    if (fchmod(file.get(), 0700) != 0) return last_error();
    if (auto error = write_all(file.get(), bytes)) return error;
    // The file must be closed before it is started, because Linux refuses to execute a file that
    // is open for writing.
    return file.close();
}

}  // namespace wayfold::shell::platform
