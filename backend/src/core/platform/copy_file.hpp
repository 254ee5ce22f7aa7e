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
//
// The destination belongs to the copy that holds it: on POSIX an exclusive lock on the file, on
// Windows a handle that lets nobody else write. Only the holder empties, removes or renames it, and
// it holds the file from the open to its rename or removal, so no other copy can take over a file
// that is finished but not yet in place.
class FileCopy {
public:
    // Opens the source, then the file `name` in `folder` for writing: created if absent. A symbolic
    // link, a special file, or a file with more than one name (a hard link to a file elsewhere) in
    // its place is replaced by a new file, never followed or written into. A file there that another
    // copy holds is refused with nothing touched. With `resume`, a file there shorter than the
    // source is kept as far as it equals the source (see copy_chunk); any other is emptied. Failures
    // name the destination as `shown`. `folder` must outlive the copy.
    FileCopy(const std::filesystem::path& source, const DestinationFolder& folder, const std::string& name, bool resume,
             const std::filesystem::path& shown);
    ~FileCopy();
    FileCopy(const FileCopy&) = delete;
    FileCopy& operator=(const FileCopy&) = delete;

    // Moves the copy on by up to `limit` bytes; fewer only at the end of the source, 0 once it is
    // reached. The bytes of a file kept from an earlier copy count only once compared with the
    // source's: from the first that differs, that file is cut off and written anew.
    std::size_t copy_chunk(std::size_t limit);

    // Flushes the destination to the drive and closes the source. The destination stays held until
    // it is renamed, removed or the copy is destroyed.
    void finish();
    // Renames the destination over `to` in its folder, replacing whatever is there.
    void rename_to(std::string_view to);
    // Removes the destination and closes it. Never throws.
    void discard() noexcept;

    // Every byte read from the source from now on is handed to `on_bytes`, in order, the bytes
    // compared with an earlier copy included; the bytes then pass through this process instead of
    // the kernel's shortcut.
    void observe(std::function<void(const char*, std::size_t)> on_bytes) { on_bytes_ = std::move(on_bytes); }

private:
    // Compares the next bytes of the kept file with the source's (copy_file.cpp).
    std::size_t check_chunk(std::size_t limit);
    // Copies from the source's offset to the destination's, by the fastest path there is.
    std::size_t copy_fresh(std::size_t limit);
    std::size_t copy_plain(std::size_t limit);
    // Reads up to `size` bytes of the source; fewer only at its end.
    std::size_t read_source(char* buffer, std::size_t size);
    // Reads up to `size` bytes of the destination at `offset`; fewer at its end or on a fault.
    std::size_t read_destination_at(char* buffer, std::size_t size, std::int64_t offset);
    void write_destination(const char* buffer, std::size_t size);
    // Moves the destination's offset to `at`, cutting off what lies beyond with `cut`.
    void place_destination(std::int64_t at, bool cut);
    void close_files() noexcept;

    // The buffer of the plain copy, grown to `size` when smaller.
    char* buffer_of(std::size_t size) {
        if (buffer_size_ < size) {
            buffer_ = std::make_unique_for_overwrite<char[]>(size);
            buffer_size_ = size;
        }
        return buffer_.get();
    }

    std::filesystem::path source_path_, destination_path_;
    const DestinationFolder& folder_;
    std::string name_;
    std::int64_t proven_ = 0;  // bytes of the kept file shown to equal the source's
    std::int64_t kept_ = 0;    // bytes of the kept file; equal to proven_ once the check is over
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
