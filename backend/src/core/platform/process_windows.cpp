#include "core/platform/process.hpp"
#include "os/windows.hpp"

#include <csignal>
#include <string>

namespace wayfold::platform {

std::filesystem::path executable_path() {
    std::wstring buffer(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = ::GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
        if (length == 0) return std::filesystem::current_path();
        if (length < buffer.size()) {
            buffer.resize(length);
            return std::filesystem::path(buffer);
        }
        buffer.resize(buffer.size() * 2);
    }
}

// Sockets and file handles on Windows have no per-process limit that a program can raise; the
// figure only caps the connections, as on a generous POSIX system.
std::size_t raise_open_file_limit() { return 8192; }

// SIGBREAK: Ctrl+Break, or the console window closing; SIGTERM comes only from raise() or Wine.
std::vector<int> stop_signals() { return {SIGINT, SIGTERM, SIGBREAK}; }

// Through the wide call: the narrow one would give the text in the code page.
std::optional<std::string> environment(const char* name) {
    const std::wstring wide_name(name, name + std::char_traits<char>::length(name));
    const DWORD needed = ::GetEnvironmentVariableW(wide_name.c_str(), nullptr, 0);
    if (needed == 0) return ::GetLastError() == ERROR_ENVVAR_NOT_FOUND ? std::nullopt : std::optional<std::string>("");
    std::wstring value(needed, L'\0');
    const DWORD length = ::GetEnvironmentVariableW(wide_name.c_str(), value.data(), needed);
    value.resize(length);
    return os::to_utf8(value);
}

}  // namespace wayfold::platform
