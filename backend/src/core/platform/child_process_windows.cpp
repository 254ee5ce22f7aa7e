#include "core/platform/child_process.hpp"
#include "core/platform/process.hpp"
#include "os/windows.hpp"

#include <algorithm>
#include <atomic>
#include <cwctype>
#include <ranges>
#include <system_error>

namespace wayfold::platform {

namespace {

std::string utf8_name(const std::filesystem::path& program) { return os::to_utf8(program.wstring()); }

[[noreturn]] void fail(const std::error_code& error, const std::filesystem::path& program) {
    throw std::system_error(error, "cannot start " + utf8_name(program));
}

std::wstring lowercase(std::wstring text) {
    std::transform(text.begin(), text.end(), text.begin(), [](wchar_t c) { return std::towlower(c); });
    return text;
}

// What CreateProcessW starts itself. A batch file it hands to cmd.exe, which reads the command
// line by rules of its own (% and ^ among them), so that no quoting makes an argument safe.
bool runs_directly(const std::filesystem::path& extension) {
    const std::wstring lower = lowercase(extension.wstring());
    return lower == L".exe" || lower == L".com";
}

bool is_batch_file(const std::filesystem::path& program) {
    const std::wstring lower = lowercase(program.extension().wstring());
    return lower == L".bat" || lower == L".cmd";
}

// Its one handle is ours: when the backend ends, however it ends, the system closes it and ends
// everything in it. A crash of the child ends it there and then, without an error dialog waiting
// for somebody.
os::Handle kill_on_close_job() {
    os::Handle job(::CreateJobObjectW(nullptr, nullptr));
    if (!job) return job;
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
    limits.BasicLimitInformation.LimitFlags =
        JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE | JOB_OBJECT_LIMIT_DIE_ON_UNHANDLED_EXCEPTION;
    if (!::SetInformationJobObject(job.get(), JobObjectExtendedLimitInformation, &limits, sizeof limits)) {
        return os::Handle();
    }
    return job;
}

struct Pipe {
    os::Handle read, write;
};

// A pipe whose write end the child inherits; ours is not inheritable.
Pipe child_writes() {
    HANDLE read = nullptr, write = nullptr;
    if (!::CreatePipe(&read, &write, nullptr, 0)) return {};
    Pipe pipe{os::Handle(read), os::Handle(write)};
    if (!::SetHandleInformation(write, HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT)) return {};
    return pipe;
}

// The three handles alone are inherited: the backend's sockets (inheritable as Winsock makes them)
// and files stay its own.
class InheritedHandles {
public:
    explicit InheritedHandles(std::vector<HANDLE> handles) : handles_(std::move(handles)) {
        SIZE_T size = 0;
        ::InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
        storage_.resize(size);
        auto* list = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(storage_.data());
        if (!::InitializeProcThreadAttributeList(list, 1, 0, &size)) return;
        list_ = list;
        if (!::UpdateProcThreadAttribute(list_, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, handles_.data(),
                                         handles_.size() * sizeof(HANDLE), nullptr, nullptr)) {
            ::DeleteProcThreadAttributeList(std::exchange(list_, nullptr));
        }
    }
    ~InheritedHandles() {
        if (list_) ::DeleteProcThreadAttributeList(list_);
    }
    InheritedHandles(const InheritedHandles&) = delete;
    InheritedHandles& operator=(const InheritedHandles&) = delete;
    LPPROC_THREAD_ATTRIBUTE_LIST list() const { return list_; }

private:
    std::vector<HANDLE> handles_;
    std::vector<char> storage_;
    LPPROC_THREAD_ATTRIBUTE_LIST list_ = nullptr;
};

// The PATH's folders: split at semicolons outside quotes, which a folder with one in its name
// needs, and the quotes dropped.
std::vector<std::string> path_folders(std::string_view path) {
    std::vector<std::string> folders(1);
    bool quoted = false;
    for (const char c : path) {
        if (c == '"') {
            quoted = !quoted;
        } else if (c == ';' && !quoted) {
            folders.emplace_back();
        } else {
            folders.back() += c;
        }
    }
    return folders;
}

}  // namespace

struct ChildProcess::Native {
    os::Handle process;
    os::Handle job;
    os::Handle output;  // our ends of its stdout and stderr
    os::Handle errors;
    DWORD id = 0;
    std::atomic<bool> kill_called{false};
    std::mutex wait_mutex;
    std::optional<int> exit_code;
};

ChildProcess::ChildProcess(const std::filesystem::path& program, const std::vector<std::string>& arguments)
    : native_(std::make_unique<Native>()) {
    Native& native = *native_;
    if (const auto why = unsafe_start(program, arguments))
        throw std::system_error(std::make_error_code(std::errc::invalid_argument),
                                "cannot start " + utf8_name(program) + ": " + *why);
    if (is_batch_file(program)) fail(std::make_error_code(std::errc::operation_not_supported), program);
    SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    os::Handle input(::CreateFileW(L"NUL", GENERIC_READ, os::SHARE_ALL, &inheritable, OPEN_EXISTING, 0, nullptr));
    Pipe output = child_writes();
    Pipe errors = child_writes();
    native.job = kill_on_close_job();
    if (!input || !output.write || !errors.write || !native.job) fail(os::last_error(), program);
    InheritedHandles inherited({input.get(), output.write.get(), errors.write.get()});
    if (!inherited.list()) fail(os::last_error(), program);

    STARTUPINFOEXW startup{};
    startup.StartupInfo.cb = sizeof startup;
    startup.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
    startup.StartupInfo.hStdInput = input.get();
    startup.StartupInfo.hStdOutput = output.write.get();
    startup.StartupInfo.hStdError = errors.write.get();
    startup.lpAttributeList = inherited.list();
    std::wstring command_line = os::to_wide(windows_command_line(utf8_name(program), arguments));
    // Suspended until it is in the job, so that no moment of it runs outside. Without a console
    // window: ffmpeg's would flash up on the desktop, and closing it would end the conversion.
    const DWORD flags = CREATE_SUSPENDED | CREATE_NO_WINDOW | CREATE_UNICODE_ENVIRONMENT | EXTENDED_STARTUPINFO_PRESENT;
    PROCESS_INFORMATION created{};
    if (!::CreateProcessW(program.c_str(), command_line.data(), nullptr, nullptr, TRUE, flags, nullptr, nullptr,
                          &startup.StartupInfo, &created)) {
        fail(os::last_error(), program);
    }
    native.process = os::Handle(created.hProcess);
    const os::Handle thread(created.hThread);
    native.id = created.dwProcessId;
    if (!::AssignProcessToJobObject(native.job.get(), native.process.get()) ||
        ::ResumeThread(thread.get()) == static_cast<DWORD>(-1)) {
        const auto error = os::last_error();
        ::TerminateProcess(native.process.get(), killed_exit_code);
        ::WaitForSingleObject(native.process.get(), INFINITE);
        fail(error, program);
    }
    native.output = std::move(output.read);
    native.errors = std::move(errors.read);
    start_error_reader();
}

ChildProcess::~ChildProcess() {
    kill();
    wait();
}

std::size_t ChildProcess::read_output(char* buffer, std::size_t size) {
    Native& native = *native_;
    const DWORD wanted = static_cast<DWORD>(std::min<std::size_t>(size, 1 << 20));
    for (;;) {
        if (native.kill_called) return 0;
        DWORD got = 0;
        // Fails with ERROR_BROKEN_PIPE once every writer is gone: killing the job ends them all.
        if (!::ReadFile(native.output.get(), buffer, wanted, &got, nullptr)) return 0;
        if (got > 0) return got;
        // A write of no bytes reads as none, and is not the end.
    }
}

// Ends with the pipe: wait() ends the job once the child has exited, and with it whatever else
// held the pipe.
void ChildProcess::read_error_output() {
    Native& native = *native_;
    char buffer[16 * 1024];
    DWORD got = 0;
    while (::ReadFile(native.errors.get(), buffer, sizeof buffer, &got, nullptr)) {
        append_error_output({buffer, got});
    }
}

void ChildProcess::kill() {
    Native& native = *native_;
    native.kill_called = true;
    // The job is ours until this object goes: no other process can be hit.
    ::TerminateJobObject(native.job.get(), killed_exit_code);
}

int ChildProcess::wait() {
    Native& native = *native_;
    std::lock_guard waiting(native.wait_mutex);
    if (native.exit_code) return *native.exit_code;
    ::WaitForSingleObject(native.process.get(), INFINITE);
    DWORD code = 0;
    const bool known = ::GetExitCodeProcess(native.process.get(), &code);
    // What it started and left behind goes with it.
    ::TerminateJobObject(native.job.get(), killed_exit_code);
    if (error_reader_.joinable()) error_reader_.join();
    native.exit_code = known ? static_cast<int>(code) : -1;
    return *native.exit_code;
}

long ChildProcess::id() const { return static_cast<long>(native_->id); }

std::optional<std::filesystem::path> find_on_path(std::string_view name) {
    if (name.empty() || name == "." || name == ".." || name.find_first_of("/\\:") != std::string_view::npos) {
        return std::nullopt;
    }
    const std::wstring wide_name = os::to_wide(name);
    std::vector<std::wstring> names;
    if (runs_directly(std::filesystem::path(wide_name).extension())) {
        names.push_back(wide_name);
    } else {
        const std::string extensions = environment("PATHEXT").value_or(".COM;.EXE");
        for (const auto entry : std::views::split(std::string_view(extensions), ';')) {
            const std::string_view extension(entry.begin(), entry.end());
            if (runs_directly(os::to_wide(extension))) names.push_back(wide_name + lowercase(os::to_wide(extension)));
        }
        if (names.empty()) names.push_back(wide_name + L".exe");
    }
    const auto path = environment("PATH");
    if (!path) return std::nullopt;
    for (const auto& folder : path_folders(*path)) {
        const std::filesystem::path base(os::to_wide(folder));
        if (folder.empty() || !base.is_absolute()) continue;
        for (const auto& candidate_name : names) {
            const std::filesystem::path candidate = base / candidate_name;
            const DWORD attributes = ::GetFileAttributesW(candidate.c_str());
            if (attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY)) return candidate;
        }
    }
    return std::nullopt;
}

}  // namespace wayfold::platform
