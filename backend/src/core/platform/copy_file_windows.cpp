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

// The file a copy writes. Readers of the unfinished copy are let in; writers are not, so a second
// copy of the same file is refused, and the handle is the copy's hold on it. A link or a folder in
// its place is removed rather than followed; a file of several names (a hard link to a file
// elsewhere) is removed while held, and the name made anew.
os::Handle open_destination(const DestinationFolder& folder, const std::string& name, const fs::path& shown) {
    const fs::path path = folder.path_of(name);
    for (int attempt = 0; attempt < 8; ++attempt) {
        os::Handle to = os::open_file(path, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE,
                                      OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT);
        if (!to.valid() && ::GetLastError() == ERROR_SHARING_VIOLATION)
            throw std::runtime_error("Another copy is writing " + utf8_text(shown));
        if (!to.valid()) fail(::GetLastError(), shown);
        const auto info = info_or_fail(to.get(), shown);
        const bool foreign = info.dwFileAttributes & (FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY);
        if (!foreign && info.nNumberOfLinks == 1) return to;
        if (foreign) to.reset();
        // A file held here is deleted once the handle closes.
        folder.remove(name);
    }
    fail(ERROR_ALREADY_EXISTS, shown);
}

bool seek(HANDLE file, std::int64_t offset) {
    LARGE_INTEGER at;
    at.QuadPart = offset;
    return ::SetFilePointerEx(file, at, nullptr, FILE_BEGIN);
}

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
    : source_path_(source), destination_path_(shown), folder_(folder), name_(name) {
    // Others may go on reading, writing or renaming the source while it is copied.
    os::Handle from = os::open_file(source, GENERIC_READ, os::SHARE_ALL, OPEN_EXISTING,
                                    FILE_FLAG_SEQUENTIAL_SCAN | FILE_FLAG_BACKUP_SEMANTICS);
    if (!from.valid()) fail(::GetLastError(), source);
    const auto from_info = info_or_fail(from.get(), source);
    if (from_info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) fail(DIRECTORY_NOT_SUPPORTED, source);
    // A pipe or a device would hold a worker forever or fill the drive.
    if (::GetFileType(from.get()) != FILE_TYPE_DISK)
        throw std::runtime_error("Source is not a regular file: " + utf8_text(source));
    os::Handle to = open_destination(folder, name, shown);
    const auto to_info = info_or_fail(to.get(), shown);
    if (same_file(from_info, to_info))
        throw std::runtime_error("Source and destination are the same file: " + utf8_text(shown));
    const auto size_of = [](const BY_HANDLE_FILE_INFORMATION& info) {
        return static_cast<std::int64_t>((std::uint64_t{info.nFileSizeHigh} << 32) | info.nFileSizeLow);
    };
    const std::int64_t there = size_of(to_info);
    if (resume && there > 0 && there < size_of(from_info)) kept_ = there;
    if (kept_ == 0 && (!seek(to.get(), 0) || !::SetEndOfFile(to.get()))) fail(::GetLastError(), shown);
    if (!seek(to.get(), kept_)) fail(::GetLastError(), shown);
    source_ = from.release();
    destination_ = to.release();
}

FileCopy::~FileCopy() { close_files(); }

void FileCopy::close_files() noexcept {
    close_quietly(source_);
    close_quietly(destination_);
}

std::size_t FileCopy::copy_fresh(std::size_t limit) { return copy_plain(limit); }

std::size_t FileCopy::read_source(char* buffer, std::size_t size) {
    std::size_t filled = 0;
    while (filled < size) {
        const DWORD wanted = static_cast<DWORD>(std::min<std::size_t>(size - filled, 1u << 30));
        DWORD n = 0;
        if (!::ReadFile(as_handle(source_), buffer + filled, wanted, &n, nullptr)) fail(::GetLastError(), source_path_);
        if (n == 0) break;
        filled += n;
    }
    return filled;
}

std::size_t FileCopy::read_destination_at(char* buffer, std::size_t size, std::int64_t offset) {
    if (!seek(as_handle(destination_), offset)) return 0;
    std::size_t got = 0;
    while (got < size) {
        DWORD n = 0;
        const DWORD wanted = static_cast<DWORD>(std::min<std::size_t>(size - got, 1u << 30));
        if (!::ReadFile(as_handle(destination_), buffer + got, wanted, &n, nullptr) || n == 0) break;
        got += n;
    }
    return got;
}

void FileCopy::write_destination(const char* buffer, std::size_t size) {
    for (std::size_t written = 0; written < size;) {
        DWORD n = 0;
        const DWORD wanted = static_cast<DWORD>(std::min<std::size_t>(size - written, 1u << 30));
        if (!::WriteFile(as_handle(destination_), buffer + written, wanted, &n, nullptr))
            fail(::GetLastError(), destination_path_);
        written += n;
    }
}

void FileCopy::place_destination(std::int64_t at, bool cut) {
    if (!seek(as_handle(destination_), at) || (cut && !::SetEndOfFile(as_handle(destination_))))
        fail(::GetLastError(), destination_path_);
}

void FileCopy::finish() {
    if (!::FlushFileBuffers(as_handle(destination_))) fail(::GetLastError(), destination_path_);
    close_quietly(source_);
}

// The handle shares deletion, which is what a rename of an open file asks of it.
void FileCopy::rename_to(std::string_view to) {
    folder_.rename(name_, to);
    os::Handle held(std::exchange(destination_, nullptr));
    if (!held.reset()) fail(::GetLastError(), destination_path_);
}

void FileCopy::discard() noexcept {
    if (destination_) folder_.remove(name_);
    close_files();
}

}  // namespace wayfold::platform
