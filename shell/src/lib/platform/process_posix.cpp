#include "platform/process.hpp"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <signal.h>
#ifdef __linux__
#include <sys/prctl.h>
#include <sys/syscall.h>

#include <linux/close_range.h>
#endif

extern char** environ;

namespace wayfold::shell::platform {

namespace {

std::error_code last_error() { return {errno, std::system_category()}; }

// Runs in the forked child: only async-signal-safe calls until exec.
[[noreturn]] void become_child(const char* program, char* const* argv, pid_t parent, int error_pipe) {
#ifdef __linux__
    // A killed parent runs no clean-up, so the kernel ends the backend instead; otherwise it
    // would keep the port and its file and every later start would fail.
    if (prctl(PR_SET_PDEATHSIG, SIGTERM) != 0 || getppid() != parent) _exit(127);
    // Windows, sockets and pipes of the web view are no business of the backend's.
    syscall(SYS_close_range, 3U, ~0U, CLOSE_RANGE_CLOEXEC);
#else
    (void)parent;
#endif
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    struct sigaction standard {};
    standard.sa_handler = SIG_DFL;
    sigaction(SIGPIPE, &standard, nullptr);

    execve(program, argv, environ);
    const int error = errno;
    [[maybe_unused]] const auto written = write(error_pipe, &error, sizeof error);
    _exit(127);
}

}  // namespace

StartResult start_process(const std::filesystem::path& program, const std::vector<std::string>& arguments) {
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const auto& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);

    // The child reports a failed exec through this pipe; a successful exec closes it.
    int error_pipe[2];
    if (pipe2(error_pipe, O_CLOEXEC) != 0) return {std::nullopt, last_error()};
    const pid_t parent = getpid();
    const pid_t pid = fork();
    if (pid == 0) become_child(program.c_str(), argv.data(), parent, error_pipe[1]);
    const std::error_code fork_error = pid < 0 ? last_error() : std::error_code{};
    close(error_pipe[1]);
    if (pid < 0) {
        close(error_pipe[0]);
        return {std::nullopt, fork_error};
    }

    int exec_error = 0;
    ssize_t got;
    do got = read(error_pipe[0], &exec_error, sizeof exec_error);
    while (got < 0 && errno == EINTR);
    close(error_pipe[0]);
    if (got == static_cast<ssize_t>(sizeof exec_error)) {
        while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
        }
        return {std::nullopt, {exec_error, std::system_category()}};
    }
    return {ChildProcess(pid), {}};
}

// POSIX cannot impose an exit code on another process; SIGTERM is the ordinary request to end.
std::error_code terminate_process(const ChildProcess& child) {
    if (kill(static_cast<pid_t>(child.id()), SIGTERM) != 0) return last_error();
    return {};
}

std::error_code wait_for_process(const ChildProcess& child) {
    while (waitpid(static_cast<pid_t>(child.id()), nullptr, 0) < 0) {
        if (errno != EINTR) return last_error();
    }
    return {};
}

}  // namespace wayfold::shell::platform
