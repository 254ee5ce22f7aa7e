// Windows's UTF-16 text and handles, for the backend and the shell alike.
#pragma once
#ifndef _WIN32
#error "Windows only"
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>

namespace wayfold::os {

// Every text crosses into the system as UTF-16, never through the code page.
std::wstring to_wide(std::string_view utf8);
std::string to_utf8(std::wstring_view wide);

inline std::error_code last_error() { return {static_cast<int>(::GetLastError()), std::system_category()}; }

// An open handle, closed when it goes. Both of the system's "no handle" values count as none.
class Handle {
public:
    Handle() = default;
    explicit Handle(HANDLE handle) : handle_(handle == INVALID_HANDLE_VALUE ? nullptr : handle) {}
    ~Handle() { reset(); }
    Handle(Handle&& other) noexcept : handle_(std::exchange(other.handle_, nullptr)) {}
    Handle& operator=(Handle&& other) noexcept {
        std::swap(handle_, other.handle_);
        return *this;
    }
    bool valid() const { return handle_ != nullptr; }
    explicit operator bool() const { return valid(); }
    HANDLE get() const { return handle_; }
    HANDLE release() { return std::exchange(handle_, nullptr); }
    // Closes now; false with the error left in GetLastError when closing failed.
    bool reset() {
        const bool closed = !valid() || ::CloseHandle(handle_);
        handle_ = nullptr;
        return closed;
    }

private:
    HANDLE handle_ = nullptr;
};

// Other readers, writers and renames may go on while we hold a file open.
constexpr DWORD SHARE_ALL = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// CreateFileW; check valid(), and GetLastError when it is not.
Handle open_file(const std::filesystem::path& path, DWORD access, DWORD share, DWORD disposition, DWORD flags = 0);

}  // namespace wayfold::os
