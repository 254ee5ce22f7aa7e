// What the Windows forms of the platform layer share: wide text, system messages and handles.
#pragma once
#ifndef _WIN32
#error "Windows only"
#endif
#include <windows.h>

#include <filesystem>
#include <string>
#include <string_view>
#include <utility>

namespace wayfold::platform::windows {

// UTF-16 from the system, as UTF-8.
std::string utf8(std::wstring_view text);

// The system's description of an error number, without the line break it ends in.
std::string message(DWORD code);

// An open handle, closed when it goes.
class Handle {
public:
    Handle() = default;
    explicit Handle(HANDLE handle) : handle_(handle) {}
    ~Handle() { reset(); }
    Handle(Handle&& other) noexcept : handle_(std::exchange(other.handle_, INVALID_HANDLE_VALUE)) {}
    Handle& operator=(Handle&& other) noexcept {
        std::swap(handle_, other.handle_);
        return *this;
    }
    bool valid() const { return handle_ != INVALID_HANDLE_VALUE && handle_ != nullptr; }
    HANDLE get() const { return handle_; }
    HANDLE release() { return std::exchange(handle_, INVALID_HANDLE_VALUE); }
    // Closes now; false with the error left in GetLastError when closing failed.
    bool reset() {
        const bool closed = !valid() || ::CloseHandle(handle_);
        handle_ = INVALID_HANDLE_VALUE;
        return closed;
    }

private:
    HANDLE handle_ = INVALID_HANDLE_VALUE;
};

// Other readers, writers and renames may go on while we hold a file open.
constexpr DWORD SHARE_ALL = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// Opens `path` through the wide call; check valid().
Handle open(const std::filesystem::path& path, DWORD access, DWORD share, DWORD disposition, DWORD flags = 0);

}  // namespace wayfold::platform::windows
