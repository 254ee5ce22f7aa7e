#include "platform/copy_file.hpp"

#include "platform/errors.hpp"
#include "platform/windows.hpp"

#include <stdexcept>
#include <utility>

namespace wayfold::platform {

namespace fs = std::filesystem;

namespace {

[[noreturn]] void fail(DWORD code, const fs::path& path) { throw std::runtime_error(os_error_text(code, path)); }

// ERROR_DIRECTORY_NOT_SUPPORTED, which mingw's headers lack.
constexpr DWORD DIRECTORY_NOT_SUPPORTED = 336;

HANDLE as_handle(void* handle) { return static_cast<HANDLE>(handle); }

void close_quietly(void*& handle) {
    if (handle) ::CloseHandle(as_handle(handle));
    handle = nullptr;
}

BY_HANDLE_FILE_INFORMATION info_or_fail(HANDLE handle, const fs::path& path) {
    BY_HANDLE_FILE_INFORMATION info{};
    if (!::GetFileInformationByHandle(handle, &info)) fail(::GetLastError(), path);
    return info;
}

bool same_file(const BY_HANDLE_FILE_INFORMATION& a, const BY_HANDLE_FILE_INFORMATION& b) {
    return a.dwVolumeSerialNumber == b.dwVolumeSerialNumber && a.nFileIndexHigh == b.nFileIndexHigh &&
           a.nFileIndexLow == b.nFileIndexLow;
}

}  // namespace

std::optional<PathInfo> path_info(const fs::path& path) {
    // No access asked: this reads the file's facts even while another process holds it exclusively.
    const windows::Handle file =
        windows::open(path, 0, windows::SHARE_ALL, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS);
    BY_HANDLE_FILE_INFORMATION info{};
    if (!file.valid() || !::GetFileInformationByHandle(file.get(), &info)) return std::nullopt;
    return PathInfo{info.dwVolumeSerialNumber, (std::uint64_t{info.nFileIndexHigh} << 32) | info.nFileIndexLow,
                    static_cast<std::int64_t>((std::uint64_t{info.nFileSizeHigh} << 32) | info.nFileSizeLow)};
}

std::string os_error_text(int code, const fs::path& path) {
    return os_error_text(std::error_code(code, std::system_category())) + ": " + utf8_text(path);
}

FileCopy::FileCopy(const fs::path& source, const fs::path& destination)
    : source_path_(source), destination_path_(destination) {
    // Others may go on reading, writing or renaming the source while it is copied.
    windows::Handle from = windows::open(source, GENERIC_READ, windows::SHARE_ALL, OPEN_EXISTING,
                                         FILE_FLAG_SEQUENTIAL_SCAN | FILE_FLAG_BACKUP_SEMANTICS);
    if (!from.valid()) fail(::GetLastError(), source);
    const auto from_info = info_or_fail(from.get(), source);
    if (from_info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) fail(DIRECTORY_NOT_SUPPORTED, source);
    // A pipe or a device would hold a worker forever or fill the drive.
    if (::GetFileType(from.get()) != FILE_TYPE_DISK)
        throw std::runtime_error("Source is not a regular file: " + utf8_text(source));
    // Not truncated on opening: the destination may be the source under another name. Readers of
    // the unfinished copy are let in; writers are not.
    windows::Handle to = windows::open(destination, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE, OPEN_ALWAYS,
                                       FILE_ATTRIBUTE_NORMAL);
    if (!to.valid()) fail(::GetLastError(), destination);
    if (same_file(from_info, info_or_fail(to.get(), destination)))
        throw std::runtime_error("Source and destination are the same file: " + utf8_text(destination));
    if (!::SetEndOfFile(to.get())) fail(::GetLastError(), destination);
    source_ = from.release();
    destination_ = to.release();
}

FileCopy::~FileCopy() {
    close_quietly(source_);
    close_quietly(destination_);
}

std::size_t FileCopy::copy_chunk(std::size_t limit) { return copy_plain(limit); }

std::size_t FileCopy::copy_plain(std::size_t limit) {
    char* const buffer = buffer_of(limit);
    std::size_t filled = 0;
    while (filled < limit) {
        const DWORD wanted = static_cast<DWORD>(std::min<std::size_t>(limit - filled, 1u << 30));
        DWORD n = 0;
        if (!::ReadFile(as_handle(source_), buffer + filled, wanted, &n, nullptr))
            fail(::GetLastError(), source_path_);
        if (n == 0) break;
        filled += n;
    }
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
    // The folder entry needs no flush of its own: NTFS journals it, FAT writes it with the file.
    if (!::FlushFileBuffers(as_handle(destination_))) fail(::GetLastError(), destination_path_);
    windows::Handle to(std::exchange(destination_, nullptr));
    if (!to.reset()) fail(::GetLastError(), destination_path_);
    close_quietly(source_);
}

}  // namespace wayfold::platform
