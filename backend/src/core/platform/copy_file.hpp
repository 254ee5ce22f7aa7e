// The kernel side of a file copy: opening both ends safely, moving one chunk at a time by the
// fastest path the kernel offers, and flushing the destination to its drive.
//
// Failures throw std::runtime_error whose text is the system's description, its number and the
// file concerned: "No space left on device (os error 28): /media/usb/a.mkv", on Windows
// "There is not enough space on the disk. (os error 112): E:\a.mkv".
#pragma once
#include "core/platform/destination_folder.hpp"
#include "core/platform/paths.hpp"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace wayfold::platform {

// What the file system says about a path, symbolic links followed.
struct PathInfo {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::int64_t size = 0;
};

// Nothing there, or it cannot be examined: nullopt.
std::optional<PathInfo> path_info(const std::filesystem::path& path);

// "<message> (os error <code>): <path>", for an errno value or, on Windows, a GetLastError one.
std::string os_error_text(int code, const std::filesystem::path& path);

// One copy from an open source to an open destination. Not thread-safe; may be handed between
// threads as long as one uses it at a time.
class FileCopy {
public:
    // Opens the source, then the file `name` in `folder` for writing: created if absent; a link or
    // any other thing that is no file in its place is removed, never followed. A file there that
    // another copy is writing is refused. With `resume`, a file there shorter than the source whose
    // last MiB (all of it, if shorter) matches the source at the same offset is continued from its
    // end; any other is emptied. Failures name the destination as `shown`.
    FileCopy(const std::filesystem::path& source, const DestinationFolder& folder, const std::string& name, bool resume,
             const std::filesystem::path& shown);
    ~FileCopy();
    FileCopy(const FileCopy&) = delete;
    FileCopy& operator=(const FileCopy&) = delete;

    // The bytes already in place from an earlier copy; the copy goes on from there.
    std::int64_t resumed_from() const { return resumed_from_; }
    // Reads the source's first resumed_from() bytes into `on_bytes`, so that a hash taken on the way
    // covers the whole file.
    void read_resumed(const std::function<void(const char*, std::size_t)>& on_bytes);

    // Copies up to `limit` bytes; fewer only at the end of the source, 0 once it is reached.
    std::size_t copy_chunk(std::size_t limit);

    // Flushes the destination to the drive and closes both files.
    void finish();

    // Every byte copied from now on is handed to `on_bytes`, in order; the bytes then pass through
    // this process instead of the kernel's shortcut.
    void observe(std::function<void(const char*, std::size_t)> on_bytes) { on_bytes_ = std::move(on_bytes); }

private:
    std::size_t copy_plain(std::size_t limit);
    // The buffer of the plain copy, grown to `size` when smaller.
    char* buffer_of(std::size_t size) {
        if (buffer_size_ < size) {
            buffer_ = std::make_unique_for_overwrite<char[]>(size);
            buffer_size_ = size;
        }
        return buffer_.get();
    }

    std::filesystem::path source_path_, destination_path_;
    std::int64_t resumed_from_ = 0;
#ifdef _WIN32
    void* source_ = nullptr;  // HANDLEs
    void* destination_ = nullptr;
#else
    int source_ = -1;
    int destination_ = -1;
    bool plain_ = false;  // the kernel refused to copy between these two files
#endif
    std::unique_ptr<char[]> buffer_;
    std::size_t buffer_size_ = 0;
    std::function<void(const char*, std::size_t)> on_bytes_;
};

}  // namespace wayfold::platform
