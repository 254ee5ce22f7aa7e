#include "platform/command_line.hpp"
#include "platform/process.hpp"
#include "platform/windows.hpp"

namespace wayfold::shell::platform {

namespace {

os::Handle kill_on_close_job() {
    os::Handle job(CreateJobObjectW(nullptr, nullptr));
    if (!job) return job;
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
    limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
    if (!SetInformationJobObject(job.get(), JobObjectExtendedLimitInformation, &limits, sizeof limits)) {
        return os::Handle();
    }
    return job;
}

}  // namespace

StartResult start_process(const std::filesystem::path& program, const std::vector<std::string>& arguments) {
    // The job's one handle is ours: when this process ends, however it ends, the system closes it
    // and ends the backend, which would otherwise keep the port and its file.
    os::Handle job = kill_on_close_job();
    if (!job) return {std::nullopt, os::last_error()};
    // Suspended until it is in the job, so that no moment of it runs outside. Without a console
    // window of its own: closing that window would end the backend under the shell's feet (and
    // under Wine, a console made for a suspended child now and then never lets it start).
    const std::u8string program_text = program.u8string();
    std::vector<std::string> argv{std::string(program_text.begin(), program_text.end())};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    CreatedProcess created;
    const DWORD flags = CREATE_SUSPENDED | CREATE_NO_WINDOW;
    if (auto error = create_process(program, windows_command_line(argv), flags, created)) {
        return {std::nullopt, error};
    }
    if (!AssignProcessToJobObject(job.get(), created.process.get())) {
        const auto error = os::last_error();
        TerminateProcess(created.process.get(), 1);
        WaitForSingleObject(created.process.get(), INFINITE);
        return {std::nullopt, error};
    }
    if (ResumeThread(created.thread.get()) == static_cast<DWORD>(-1)) {
        const auto error = os::last_error();
        TerminateProcess(created.process.get(), 1);
        return {std::nullopt, error};
    }
    return {ChildProcess(static_cast<long>(created.id),
                         {created.process.release(), created.thread.release(), job.release()}),
            {}};
}

std::error_code terminate_process(const ChildProcess& child) {
    if (!TerminateProcess(child.handles().process, 1)) return os::last_error();
    return {};
}

std::error_code wait_for_process(const ChildProcess& child) {
    const auto& handles = child.handles();
    const std::error_code error =
        WaitForSingleObject(handles.process, INFINITE) == WAIT_FAILED ? os::last_error() : std::error_code{};
    CloseHandle(handles.thread);
    CloseHandle(handles.process);
    CloseHandle(handles.job);
    return error;
}

}  // namespace wayfold::shell::platform
