// What the Windows side of the platform layer shares: UTF-8 and UTF-16 text, the last error,
// owned handles and process creation.
#pragma once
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

namespace wayfold::shell::platform {

// Every text crosses into the system as UTF-16, never through the code page.
std::wstring to_wide(std::string_view utf8);
std::string to_utf8(std::wstring_view wide);

inline std::error_code last_error() { return {static_cast<int>(GetLastError()), std::system_category()}; }

class OwnedHandle {
public:
    OwnedHandle() = default;
    explicit OwnedHandle(HANDLE handle) : handle_(handle == INVALID_HANDLE_VALUE ? nullptr : handle) {}
    OwnedHandle(OwnedHandle&& other) noexcept : handle_(std::exchange(other.handle_, nullptr)) {}
    OwnedHandle& operator=(OwnedHandle&& other) noexcept {
        std::swap(handle_, other.handle_);
        return *this;
    }
    ~OwnedHandle() {
        if (handle_) CloseHandle(handle_);
    }
    HANDLE get() const { return handle_; }
    HANDLE release() { return std::exchange(handle_, nullptr); }
    explicit operator bool() const { return handle_ != nullptr; }

private:
    HANDLE handle_ = nullptr;
};

struct CreatedProcess {
    OwnedHandle process;
    OwnedHandle thread;
    DWORD id = 0;
};

// CreateProcessW with the program as the application name (no search) and the whole command line
// (UTF-8, its first argument the program); the environment and the working folder are inherited.
std::error_code create_process(const std::filesystem::path& program, std::string_view command_line,
                               DWORD creation_flags, CreatedProcess& created);

}  // namespace wayfold::shell::platform
