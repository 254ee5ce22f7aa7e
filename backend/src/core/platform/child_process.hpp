// Programs the backend runs (ffmpeg, ffprobe) as child processes: given arguments, never a shell;
// stdout read as it comes; ended at once on a stop; never left running when the backend ends.
//
// The child ends when this process ends, however it ends. On Linux the kernel sends it SIGKILL
// when the backend dies (PR_SET_PDEATHSIG), even of SIGKILL. That signal is tied to the thread that
// forked, not to the process, so every child is forked by one thread kept for the process's whole
// life: the thread that constructs a ChildProcess may end before the child. On Windows the child
// runs in a job object that ends it when the job's last handle closes, which the system does when
// the backend ends.
//
// The child gets the null device as stdin, a pipe as stdout and another as stderr, and nothing
// else of the backend's: no listening socket, no open file. Whatever it starts itself is ended
// with it (its process group on Linux, its job on Windows), when it is killed and when it exits.
#pragma once
#include <chrono>
#include <cstddef>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace wayfold::platform {

class ChildProcess {
public:
    // Starts `program` (a path; the PATH is not searched: see find_on_path) with `arguments`, each
    // UTF-8 and handed to it as it is. Throws std::system_error whose what() names the program when
    // it cannot start (not found, not executable; on Windows also a batch file, which would run
    // through cmd.exe and its own reading of the arguments).
    ChildProcess(const std::filesystem::path& program, const std::vector<std::string>& arguments);
    // Kills it when still running, and waits for it.
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // The next line of its stdout, without its "\n" or "\r\n"; a last line without one counts.
    // Blocks; nullopt at the end of stdout, and once kill() was called.
    std::optional<std::string> read_line();
    // Up to `size` bytes of stdout (what read_line holds back first); blocks; 0 at the end of
    // stdout, and once kill() was called.
    std::size_t read(char* buffer, std::size_t size);
    // Ends it and what it started. Thread-safe: ends a read_line under way in another thread.
    // Harmless once it has ended.
    void kill();
    // Blocks until it ends: its exit code. Ended by kill(): killed_exit_code; on Linux ended by
    // another signal: 128 + that signal, as a shell reports it. Thread-safe; later calls answer
    // the same.
    int wait();
    // What it wrote to stderr so far, the last error_output_limit bytes of it (all of it once
    // wait() has answered).
    std::string error_output() const;
    // The system's number for it (its pid), for logs.
    long id() const;

    static constexpr int killed_exit_code = 137;  // 128 + SIGKILL
    static constexpr std::size_t error_output_limit = 64 * 1024;

    struct Native;

private:
    // The platform's read of the stdout pipe: read() without what read_line held back.
    std::size_t read_output(char* buffer, std::size_t size);
    void append_error_output(std::string_view text);
    // The stderr reader's body, run by its own thread: on Linux it stops at the end of the pipe
    // or once the child has ended, on Windows at the end of the pipe.
    void read_error_output();
    // Starts the thread of read_error_output once the child runs; the child is ended if it cannot.
    void start_error_reader();

    std::unique_ptr<Native> native_;
    std::string pending_;  // stdout read past the last line handed out
    mutable std::mutex error_mutex_;
    std::string error_output_;
    std::thread error_reader_;
};

struct ChildResult {
    int exit_code = -1;
    std::string output;
    std::string error_output;
    bool timed_out = false;
    bool output_truncated = false;  // stdout went past output_limit; the rest was read and dropped
};

// Runs it to its end (killed past time_limit: timed_out) and answers its stdout whole, up to
// output_limit bytes. Throws as ChildProcess does when it cannot start.
ChildResult run_child(const std::filesystem::path& program, const std::vector<std::string>& arguments,
                      std::chrono::milliseconds time_limit, std::size_t output_limit = 16 << 20);

// The program of that name in a folder of the PATH; nullopt when none, or when `name` is not a
// plain name (it holds a separator). Relative and empty PATH entries are passed over: they would
// make the working folder choose the program. Windows: the name as it is when it ends in ".exe"
// or ".com", else with each extension of PATHEXT that CreateProcessW runs itself (".exe", ".com":
// never a batch file).
std::optional<std::filesystem::path> find_on_path(std::string_view name);

// Why the child may not be started as asked, or nullopt: a program named relative to the working
// folder (which would depend on where the backend was started), or a NUL in the program or an
// argument (the system would read it only up to there, and run or pass something else).
std::optional<std::string> unsafe_start(const std::filesystem::path& program,
                                        const std::vector<std::string>& arguments);

// The Windows command line that hands `program` and `arguments` back to it unchanged through
// CommandLineToArgvW and the C runtime's parsing. Pure, so it is tested on every platform.
std::string windows_command_line(std::string_view program, const std::vector<std::string>& arguments);

}  // namespace wayfold::platform
