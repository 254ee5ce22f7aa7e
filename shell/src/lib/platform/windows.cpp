#include "platform/windows.hpp"

namespace fs = std::filesystem;

namespace wayfold::shell::platform {

std::error_code create_process(const fs::path& program, std::string_view command_line, DWORD creation_flags,
                               CreatedProcess& created) {
    std::wstring wide_command_line = os::to_wide(command_line);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION info{};
    // Handles are inherited only where marked so; the shell marks none of its own.
    if (!CreateProcessW(program.c_str(), wide_command_line.data(), nullptr, nullptr, TRUE, creation_flags, nullptr,
                        nullptr, &startup, &info)) {
        return os::last_error();
    }
    created.process = os::Handle(info.hProcess);
    created.thread = os::Handle(info.hThread);
    created.id = info.dwProcessId;
    return {};
}

}  // namespace wayfold::shell::platform
