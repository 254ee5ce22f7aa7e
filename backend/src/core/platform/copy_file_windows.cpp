/*
 * Copies one file through two Win32 handles, each keeping its own file position, and one buffer
 * shared by checking, rereading and copying. The constructor vets the source, opens the
 * destination, and either continues what is there or empties it; both positions then stand at
 * resumed_from_. read_resumed belongs before the first copy_chunk, since it moves the source
 * position and sets it back to that point. copy_chunk goes on from wherever the positions stand,
 * and finish ends the copy by flushing and closing.
 */
#include "core/platform/copy_file.hpp"
#include "os/errors.hpp"
#include "os/windows.hpp"

#include <algorithm>
#include <stdexcept>
#include <utility>

namespace wayfold::platform {

namespace fs = std::filesystem;

namespace {

[[noreturn]] void fail(DWORD code, const fs::path& path) { throw std::runtime_error(os_error_text(code, path)); }

// ERROR_DIRECTORY_NOT_SUPPORTED, which mingw's headers lack.
constexpr DWORD DIRECTORY_NOT_SUPPORTED = 336;

HANDLE as_handle(void* handle) { return static_cast<HANDLE>(handle); }

// Nulling the handle lets the destructor run after finish without closing anything twice.
void close_quietly(void*& handle) {
    if (handle) ::CloseHandle(as_handle(handle));
    handle = nullptr;
}

BY_HANDLE_FILE_INFORMATION info_or_fail(HANDLE handle, const fs::path& path) {
    BY_HANDLE_FILE_INFORMATION info{};
    if (!::GetFileInformationByHandle(handle, &info)) fail(::GetLastError(), path);
    return info;
}

// A volume's serial number and the file index within it identify an open file, so two hard links
// to one file compare equal although their paths differ.
bool same_file(const BY_HANDLE_FILE_INFORMATION& a, const BY_HANDLE_FILE_INFORMATION& b) {
    return a.dwVolumeSerialNumber == b.dwVolumeSerialNumber && a.nFileIndexHigh == b.nFileIndexHigh &&
           a.nFileIndexLow == b.nFileIndexLow;
}

// The file a copy writes: a link or a folder in its place is removed rather than followed. Readers
// of the unfinished copy are let in; writers are not, so a second copy of the same file is refused.
os::Handle open_destination(const DestinationFolder& folder, const std::string& name, const fs::path& shown) {
    const fs::path path = folder.path_of(name);
    for (int attempt = 0;; ++attempt) {
        // OPEN_ALWAYS keeps the content of an existing file, which a resumed copy needs; the
        // reparse flag opens a link itself instead of its target.
        os::Handle to = os::open_file(path, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE,
                                      OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT);
        if (!to.valid() && ::GetLastError() == ERROR_SHARING_VIOLATION)
            throw std::runtime_error("Another copy is writing " + utf8_text(shown));
        if (!to.valid()) fail(::GetLastError(), shown);
        // Asked of the open handle, not the path, so the object judged is the one that will be
        // written.
        const DWORD attributes = info_or_fail(to.get(), shown).dwFileAttributes;
        if (!(attributes & (FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY))) return to;
        // One removal is tried; if the second open meets a link again, the copy gives up instead
        // of looping.
        if (attempt > 0) fail(ERROR_ALREADY_EXISTS, shown);
        // A removed name can linger while a handle to it is open, and the next open would then run
        // into it.
        to.reset();
        folder.remove(name);
    }
}

// Reads exactly `size` bytes at `offset`; false when the file is shorter or cannot be read.
bool read_at(HANDLE file, char* buffer, std::size_t size, std::int64_t offset) {
    // Moves the handle's file position, so a caller must seek again before a sequential read or
    // write.
    LARGE_INTEGER at;
    at.QuadPart = offset;
    if (!::SetFilePointerEx(file, at, nullptr, FILE_BEGIN)) return false;
    for (std::size_t got = 0; got < size;) {
        DWORD n = 0;
        if (!::ReadFile(file, buffer + got, static_cast<DWORD>(size - got), &n, nullptr) || n == 0) return false;
        got += n;
    }
    return true;
}

bool seek(HANDLE file, std::int64_t offset) {
    LARGE_INTEGER at;
    at.QuadPart = offset;
    return ::SetFilePointerEx(file, at, nullptr, FILE_BEGIN);
}

// 1 MiB: both the longest tail compared before resuming and the step in which read_resumed goes
// through the source.
constexpr std::int64_t RESUME_CHECK = 1 << 20;

}  // namespace

std::optional<PathInfo> path_info(const fs::path& path) {
    // No access asked: this reads the file's facts even while another process holds it exclusively.
    const os::Handle file = os::open_file(path, 0, os::SHARE_ALL, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS);
    BY_HANDLE_FILE_INFORMATION info{};
    if (!file.valid() || !::GetFileInformationByHandle(file.get(), &info)) return std::nullopt;
    return PathInfo{info.dwVolumeSerialNumber, (std::uint64_t{info.nFileIndexHigh} << 32) | info.nFileIndexLow,
                    static_cast<std::int64_t>((std::uint64_t{info.nFileSizeHigh} << 32) | info.nFileSizeLow)};
}

std::string os_error_text(int code, const fs::path& path) {
    return os::error_text(std::error_code(code, std::system_category())) + ": " + utf8_text(path);
}

FileCopy::FileCopy(const fs::path& source, const DestinationFolder& folder, const std::string& name, bool resume,
                   const fs::path& shown)
    : source_path_(source), destination_path_(shown) {
    // Others may go on reading, writing or renaming the source while it is copied.
    os::Handle from = os::open_file(source, GENERIC_READ, os::SHARE_ALL, OPEN_EXISTING,
                                    FILE_FLAG_SEQUENTIAL_SCAN | FILE_FLAG_BACKUP_SEMANTICS);
    if (!from.valid()) fail(::GetLastError(), source);
    const auto from_info = info_or_fail(from.get(), source);
    // The backup flag lets a folder open, so it has to be refused here.
    if (from_info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) fail(DIRECTORY_NOT_SUPPORTED, source);
    // A pipe or a device would hold a worker forever or fill the drive.
    if (::GetFileType(from.get()) != FILE_TYPE_DISK)
        throw std::runtime_error("Source is not a regular file: " + utf8_text(source));
    os::Handle to = open_destination(folder, name, shown);
    const auto to_info = info_or_fail(to.get(), shown);
    // Must come before SetEndOfFile below, which would otherwise empty the source itself.
    if (same_file(from_info, to_info))
        throw std::runtime_error("Source and destination are the same file: " + utf8_text(shown));
    const auto size_of = [](const BY_HANDLE_FILE_INFORMATION& info) {
        return static_cast<std::int64_t>((std::uint64_t{info.nFileSizeHigh} << 32) | info.nFileSizeLow);
    };
    const std::int64_t there = size_of(to_info), total = size_of(from_info);
    // With 5 MiB there and 8 MiB in all, the MiB at offset 4 MiB is compared, and a match resumes
    // at 5 MiB. A destination as long as the source or longer is copied anew.
    if (resume && there > 0 && there < total) {
        const std::int64_t length = std::min(there, RESUME_CHECK);
        char* const ours = buffer_of(2 * static_cast<std::size_t>(length));
        char* const theirs = ours + length;
        if (read_at(to.get(), ours, length, there - length) && read_at(from.get(), theirs, length, there - length) &&
            std::equal(ours, ours + length, theirs))
            resumed_from_ = there;
    }
    // SetEndOfFile cuts at the current position, hence the seek to 0 first.
    if (resumed_from_ == 0 && (!seek(to.get(), 0) || !::SetEndOfFile(to.get()))) fail(::GetLastError(), shown);
    if (!seek(from.get(), resumed_from_)) fail(::GetLastError(), source);
    if (!seek(to.get(), resumed_from_)) fail(::GetLastError(), shown);
    // A constructor that throws never reaches the destructor, so the locals own the handles until
    // nothing more can fail.
    source_ = from.release();
    destination_ = to.release();
}

void FileCopy::read_resumed(const std::function<void(const char*, std::size_t)>& on_bytes) {
    char* const buffer = buffer_of(RESUME_CHECK);
    for (std::int64_t at = 0; at < resumed_from_;) {
        // For 2.5 MiB already in place the steps are 1, 1 and 0.5 MiB.
        const std::size_t size = static_cast<std::size_t>(std::min(RESUME_CHECK, resumed_from_ - at));
        if (!read_at(as_handle(source_), buffer, size, at)) fail(::GetLastError(), source_path_);
        on_bytes(buffer, size);
        at += static_cast<std::int64_t>(size);
    }
    if (!seek(as_handle(source_), resumed_from_)) fail(::GetLastError(), source_path_);
}

FileCopy::~FileCopy() {
    close_quietly(source_);
    close_quietly(destination_);
}

std::size_t FileCopy::copy_chunk(std::size_t limit) { return copy_plain(limit); }

// Fills the buffer as far as the source allows before writing, so a count below `limit` means the
// end was reached.
std::size_t FileCopy::copy_plain(std::size_t limit) {
    char* const buffer = buffer_of(limit);
    std::size_t filled = 0;
    while (filled < limit) {
        // ReadFile counts in a DWORD; capped at 1 GiB a call, a larger `limit` takes several
        // rounds without being truncated.
        const DWORD wanted = static_cast<DWORD>(std::min<std::size_t>(limit - filled, 1u << 30));
        DWORD n = 0;
        if (!::ReadFile(as_handle(source_), buffer + filled, wanted, &n, nullptr)) fail(::GetLastError(), source_path_);
        if (n == 0) break;
        filled += n;
    }
    // Called before the write, so when writing fails the observer has already seen bytes that may
    // not be in place.
    if (on_bytes_ && filled > 0) on_bytes_(buffer, filled);
    for (std::size_t written = 0; written < filled;) {
        DWORD n = 0;
        const DWORD wanted = static_cast<DWORD>(std::min<std::size_t>(filled - written, 1u << 30));
        if (!::WriteFile(as_handle(destination_), buffer + written, wanted, &n, nullptr))
            fail(::GetLastError(), destination_path_);
        written += n;
    }
    return filled;
}

void FileCopy::finish() {
    if (!::FlushFileBuffers(as_handle(destination_))) fail(::GetLastError(), destination_path_);
    // destination_ is emptied first, so a failed close is reported once and not tried again by the
    // destructor.
    os::Handle to(std::exchange(destination_, nullptr));
    if (!to.reset()) fail(::GetLastError(), destination_path_);
    close_quietly(source_);
}

}  // namespace wayfold::platform
