// Process creation, as the Windows side of the platform layer shares it.
#pragma once
#include "os/windows.hpp"

#include <filesystem>
#include <string_view>
#include <system_error>

namespace wayfold::shell::platform {

struct CreatedProcess {
    os::Handle process;
    os::Handle thread;
    DWORD id = 0;
};

// CreateProcessW with the program as the application name (no search) and the whole command line
// (UTF-8, its first argument the program); the environment and the working folder are inherited.
std::error_code create_process(const std::filesystem::path& program, std::string_view command_line,
                               DWORD creation_flags, CreatedProcess& created);

}  // namespace wayfold::shell::platform
