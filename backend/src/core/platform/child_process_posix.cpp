#include "core/platform/child_process.hpp"
#include "core/platform/process.hpp"

#include <fcntl.h>
#include <sys/eventfd.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <csignal>
#include <linux/close_range.h>
#include <poll.h>
#include <ranges>
#include <system_error>
#include <utility>

extern char** environ;

namespace wayfold::platform {

namespace {

class Descriptor {
public:
    Descriptor() = default;
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    Descriptor(Descriptor&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    Descriptor& operator=(Descriptor&& other) noexcept {
        std::swap(fd_, other.fd_);
        return *this;
    }
    int get() const { return fd_; }
    bool valid() const { return fd_ >= 0; }

private:
    int fd_ = -1;
};

// Readable from the moment it is set, for good: a poll of it never blocks again.
class Event {
public:
    Event() : fd_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}
    bool valid() const { return fd_.valid(); }
    int fd() const { return fd_.get(); }
    void set() const {
        const std::uint64_t one = 1;
        [[maybe_unused]] const auto written = ::write(fd_.get(), &one, sizeof one);
    }

private:
    Descriptor fd_;
};

[[noreturn]] void fail(int error, const std::filesystem::path& program) {
    throw std::system_error(error, std::generic_category(), "cannot start " + program.string());
}

// Above stdin, stdout and stderr, so that the child's dup2 onto them always moves it (a backend
// started with one of them closed gets it as a pipe's end).
Descriptor above_standard(int fd) {
    if (fd < 0 || fd > 2) return Descriptor(fd);
    const int moved = ::fcntl(fd, F_DUPFD_CLOEXEC, 3);
    ::close(fd);
    return Descriptor(moved);
}

struct Pipe {
    Descriptor read, write;
};

Pipe make_pipe() {
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0) return {};
    return {above_standard(ends[0]), above_standard(ends[1])};
}

// What the forked child needs, made before the fork: between fork and exec only async-signal-safe
// calls, no allocation.
struct Start {
    const char* program;
    char* const* argv;
    int input, output, errors;  // its stdin, stdout and stderr to be
    int report;                 // where a failed exec writes its errno; exec closes it
    pid_t parent;
    int highest_fd;  // for closing descriptors one by one on kernels without close_range
};

[[noreturn]] void report_and_exit(int report) {
    const int error = errno;
    [[maybe_unused]] const auto written = ::write(report, &error, sizeof error);
    ::_exit(127);
}

[[noreturn]] void become_child(const Start& start) {
    // A group of its own: kill() ends what it starts too, and a Ctrl+C in the backend's terminal
    // reaches only the backend, which decides.
    ::setpgid(0, 0);
    // Killed when the backend dies, of anything; should the backend have died before this line,
    // the child now belongs to another parent and goes at once.
    if (::prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || ::getppid() != start.parent) ::_exit(127);
    // A blocked or ignored signal outlives exec; ffmpeg is to get the system's defaults.
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    for (int signal = 1; signal < NSIG; ++signal) {
        struct sigaction current {};
        if (::sigaction(signal, nullptr, &current) == 0 && current.sa_handler == SIG_IGN) {
            current.sa_handler = SIG_DFL;
            ::sigaction(signal, &current, nullptr);
        }
    }
    if (::dup2(start.input, 0) < 0 || ::dup2(start.output, 1) < 0 || ::dup2(start.errors, 2) < 0) {
        report_and_exit(start.report);
    }
    // Nothing else of the backend's: its listening socket, its log, the drive's files. Marked to
    // close at exec rather than closed, so that the report pipe stays open until then.
    if (::syscall(SYS_close_range, 3U, ~0U, CLOSE_RANGE_CLOEXEC) != 0) {
        for (int fd = 3; fd <= start.highest_fd; ++fd) {
            if (fd != start.report) ::close(fd);
        }
    }
    ::execve(start.program, start.argv, environ);
    report_and_exit(start.report);
}

// Forks every child. PR_SET_PDEATHSIG fires when the thread that forked ends, not the process, so
// one thread does it for all and lives as long as the process: never destroyed, so that no static
// destructor at exit ends it while other threads still start children.
class Launcher {
public:
    static Launcher& instance() {
        static Launcher* const launcher = new Launcher;
        return *launcher;
    }

    // The child's pid, or -1 with the fork's errno.
    std::pair<pid_t, int> fork(const Start& start) {
        std::lock_guard one_at_a_time(callers_);
        std::unique_lock lock(mutex_);
        request_ = &start;
        changed_.notify_all();
        changed_.wait(lock, [&] { return request_ == nullptr; });
        return answer_;
    }

private:
    Launcher() {
        std::thread([this] { run(); }).detach();
    }

    void run() {
        // Signals meant for the backend go to its other threads.
        sigset_t all;
        sigfillset(&all);
        ::pthread_sigmask(SIG_BLOCK, &all, nullptr);
        std::unique_lock lock(mutex_);
        for (;;) {
            changed_.wait(lock, [&] { return request_ != nullptr; });
            const pid_t pid = ::fork();
            if (pid == 0) become_child(*request_);
            answer_ = {pid, pid < 0 ? errno : 0};
            // Its group too from here on, should kill() come before the child has run at all.
            if (pid > 0) ::setpgid(pid, pid);
            request_ = nullptr;
            changed_.notify_all();
        }
    }

    std::mutex callers_;
    std::mutex mutex_;
    std::condition_variable changed_;
    const Start* request_ = nullptr;
    std::pair<pid_t, int> answer_{-1, 0};
};

int highest_fd() {
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY || limit.rlim_cur > (1U << 20)) {
        return (1 << 20) - 1;
    }
    return static_cast<int>(limit.rlim_cur) - 1;
}

bool set_nonblocking(int fd) {
    const int flags = ::fcntl(fd, F_GETFL);
    return flags >= 0 && ::fcntl(fd, F_SETFL, flags | O_NONBLOCK) == 0;
}

void wait_readable(int first, int second, int third = -1) {
    pollfd fds[] = {{first, POLLIN, 0}, {second, POLLIN, 0}, {third, POLLIN, 0}};
    ::poll(fds, third < 0 ? 2 : 3, -1);
}

bool is_set(int event_fd) {
    pollfd fd{event_fd, POLLIN, 0};
    return ::poll(&fd, 1, 0) > 0;
}

}  // namespace

struct ChildProcess::Native {
    pid_t pid = -1;
    Descriptor output;  // our ends of its stdout and stderr, both non-blocking
    Descriptor errors;
    Event killed;  // kill() was called: read_output and the stderr reader stop
    Event ended;   // it was reaped: the stderr reader takes what is left and stops
    std::atomic<bool> kill_called{false};
    std::mutex mutex;  // kill() against reaping: the pid is ours until then
    bool reaped = false;
    std::mutex wait_mutex;
    std::optional<int> exit_code;
};

ChildProcess::ChildProcess(const std::filesystem::path& program, const std::vector<std::string>& arguments)
    : native_(std::make_unique<Native>()) {
    Native& native = *native_;
    if (const auto why = unsafe_start(program, arguments))
        throw std::system_error(std::make_error_code(std::errc::invalid_argument),
                                "cannot start " + program.string() + ": " + *why);
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const auto& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);

    Descriptor input = above_standard(::open("/dev/null", O_RDONLY | O_CLOEXEC));
    Pipe output = make_pipe();
    Pipe errors = make_pipe();
    Pipe report = make_pipe();
    if (!input.valid() || !output.write.valid() || !errors.write.valid() || !report.write.valid() ||
        !native.killed.valid() || !native.ended.valid() || !set_nonblocking(output.read.get()) ||
        !set_nonblocking(errors.read.get())) {
        fail(errno, program);
    }
    const Start start{program.c_str(),    argv.data(),        input.get(), output.write.get(),
                      errors.write.get(), report.write.get(), ::getpid(),  highest_fd()};
    const auto [pid, fork_error] = Launcher::instance().fork(start);
    if (pid < 0) fail(fork_error, program);
    native.pid = pid;
    report.write = Descriptor();
    int exec_error = 0;
    ssize_t got;
    do got = ::read(report.read.get(), &exec_error, sizeof exec_error);
    while (got < 0 && errno == EINTR);
    if (got == static_cast<ssize_t>(sizeof exec_error)) {
        while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
        }
        fail(exec_error, program);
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
    for (;;) {
        if (native.kill_called) return 0;
        const ssize_t got = ::read(native.output.get(), buffer, size);
        if (got >= 0) return static_cast<std::size_t>(got);
        if (errno == EAGAIN) {
            wait_readable(native.output.get(), native.killed.fd());
        } else if (errno != EINTR) {
            return 0;
        }
    }
}

void ChildProcess::read_error_output() {
    Native& native = *native_;
    char buffer[16 * 1024];
    bool ending = false;
    for (;;) {
        const ssize_t got = ::read(native.errors.get(), buffer, sizeof buffer);
        if (got > 0) {
            append_error_output({buffer, static_cast<std::size_t>(got)});
            continue;
        }
        if (got == 0) return;
        if (errno == EINTR) continue;
        if (errno != EAGAIN || ending) return;
        // Once it has ended (or is being killed), what the pipe holds now is the last of it:
        // something it started and left holding the pipe does not keep this thread.
        wait_readable(native.errors.get(), native.killed.fd(), native.ended.fd());
        ending = is_set(native.killed.fd()) || is_set(native.ended.fd());
    }
}

void ChildProcess::kill() {
    Native& native = *native_;
    std::lock_guard lock(native.mutex);
    native.kill_called = true;
    native.killed.set();
    // Until it is reaped its pid, and so its group's number, cannot go to another process.
    if (!native.reaped && ::kill(-native.pid, SIGKILL) != 0) ::kill(native.pid, SIGKILL);
}

int ChildProcess::wait() {
    Native& native = *native_;
    std::lock_guard waiting(native.wait_mutex);
    if (native.exit_code) return *native.exit_code;
    // Waits without reaping, so that kill() meanwhile still aims at this child alone.
    siginfo_t info{};
    while (::waitid(P_PID, native.pid, &info, WEXITED | WNOWAIT) != 0 && errno == EINTR) {
    }
    int status = 0;
    bool reaped = false;
    {
        std::lock_guard lock(native.mutex);
        // What it started and left behind in its group goes with it.
        ::kill(-native.pid, SIGKILL);
        pid_t got;
        do got = ::waitpid(native.pid, &status, 0);
        while (got < 0 && errno == EINTR);
        reaped = got == native.pid;
        native.reaped = true;
    }
    native.ended.set();
    if (error_reader_.joinable()) error_reader_.join();
    if (!reaped) {
        native.exit_code = -1;
    } else {
        native.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    return *native.exit_code;
}

long ChildProcess::id() const { return native_->pid; }

std::optional<std::filesystem::path> find_on_path(std::string_view name) {
    if (name.empty() || name == "." || name == ".." || name.find('/') != std::string_view::npos) return std::nullopt;
    const auto path = environment("PATH");
    if (!path) return std::nullopt;
    for (const auto entry : std::views::split(std::string_view(*path), ':')) {
        const std::string_view folder(entry.begin(), entry.end());
        if (folder.empty() || folder.front() != '/') continue;
        const std::filesystem::path candidate = std::filesystem::path(folder) / name;
        struct stat info {};
        if (::stat(candidate.c_str(), &info) == 0 && S_ISREG(info.st_mode) && ::access(candidate.c_str(), X_OK) == 0) {
            return candidate;
        }
    }
    return std::nullopt;
}

}  // namespace wayfold::platform
