// A child process for the tests of ChildProcess: does what its arguments say, in order.
//   out TEXT | crlf TEXT | raw TEXT   TEXT on stdout, with "\n", "\r\n" or nothing after it
//   err TEXT                          TEXT on stderr
//   spew-out N | spew-err N           N bytes of the alphabet, over and over, on stdout or stderr
//   sleep MS | exit CODE
//   stdin                             reads stdin to its end: "stdin N" (the bytes read)
//   args ARG...                       each remaining argument on a line of its own, in hex
//   spawn ARG...                      starts itself with the remaining arguments through
//                                     ChildProcess, writes "child PID", and waits for it
//   handle NUMBER                     (Windows) "handle NAME": the file that handle of its own
//                                     is open on, if any
//   fds                               (POSIX) "fd N" for each open descriptor above stderr
//   fork-sleep MS                     (POSIX) forks a child that sleeps, holding stdout and
//                                     stderr; writes "grandchild PID"
//   signals                           (Linux) its blocked and ignored signals, as the kernel says
// Its arguments arrive as UTF-8 on Windows too, taken from the wide command line.
#include "child_helper.hpp"

#include "core/platform/child_process.hpp"
#include "core/platform/process.hpp"

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

#ifdef _WIN32
#include "os/windows.hpp"

#include <fcntl.h>
#include <io.h>
#include <shellapi.h>
#else
#include <dirent.h>
#include <unistd.h>
#endif

namespace {

std::vector<std::string> arguments(int argc, char** argv) {
#ifdef _WIN32
    (void)argc;
    (void)argv;
    int count = 0;
    wchar_t** wide = ::CommandLineToArgvW(::GetCommandLineW(), &count);
    std::vector<std::string> result;
    for (int i = 0; i < count; ++i) result.push_back(wayfold::os::to_utf8(wide[i]));
    ::LocalFree(wide);
    return result;
#else
    return {argv, argv + argc};
#endif
}

void write(std::FILE* stream, const std::string& text) {
    std::fwrite(text.data(), 1, text.size(), stream);
    std::fflush(stream);
}

void spew(std::FILE* stream, std::size_t bytes) {
    std::string block(64 * 1024, '\0');
    for (std::size_t i = 0; i < block.size(); ++i) block[i] = static_cast<char>('a' + i % 26);
    // Each block starts where the alphabet left off, so the stream is one run of it.
    for (std::size_t written = 0; written < bytes;) {
        const std::size_t n = std::min(block.size() - written % 26, bytes - written);
        std::fwrite(block.data() + written % 26, 1, n, stream);
        written += n;
    }
    std::fflush(stream);
}

int spawn(const std::vector<std::string>& child_arguments) {
    wayfold::platform::ChildProcess child(wayfold::platform::executable_path(), child_arguments);
    write(stdout, "child " + std::to_string(child.id()) + "\n");
    while (const auto line = child.read_line()) write(stdout, *line + "\n");
    return child.wait();
}

}  // namespace

int main(int argc, char** argv) {
#ifdef _WIN32
    // Bytes as given: the tests choose between "\n" and "\r\n" themselves.
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);
#endif
    const std::vector<std::string> args = arguments(argc, argv);
    for (std::size_t i = 1; i < args.size(); ++i) {
        const std::string& command = args[i];
        // The command's value, which it takes from the arguments.
        const auto value = [&] { return ++i < args.size() ? args[i] : std::string(); };
        if (command == "out") {
            write(stdout, value() + "\n");
        } else if (command == "crlf") {
            write(stdout, value() + "\r\n");
        } else if (command == "raw") {
            write(stdout, value());
        } else if (command == "err") {
            write(stderr, value());
        } else if (command == "spew-out") {
            spew(stdout, std::stoull(value()));
        } else if (command == "spew-err") {
            spew(stderr, std::stoull(value()));
        } else if (command == "sleep") {
            std::this_thread::sleep_for(std::chrono::milliseconds(std::stoll(value())));
        } else if (command == "exit") {
            return std::stoi(value());
        } else if (command == "stdin") {
            std::size_t bytes = 0;
            while (std::getchar() != EOF) ++bytes;
            write(stdout, "stdin " + std::to_string(bytes) + "\n");
        } else if (command == "args") {
            for (++i; i < args.size(); ++i) write(stdout, hex(args[i]) + "\n");
        } else if (command == "spawn") {
            return spawn({args.begin() + static_cast<std::ptrdiff_t>(i) + 1, args.end()});
#ifdef _WIN32
        } else if (command == "handle") {
            const auto handle = reinterpret_cast<HANDLE>(static_cast<std::uintptr_t>(std::stoull(value())));
            std::wstring name(32768, L'\0');
            const DWORD length = ::GetFinalPathNameByHandleW(handle, name.data(), static_cast<DWORD>(name.size()), 0);
            name.resize(length < name.size() ? length : 0);
            write(stdout, "handle " + wayfold::os::to_utf8(name) + "\n");
#else
        } else if (command == "fds") {
            DIR* folder = ::opendir("/proc/self/fd");
            while (const dirent* entry = ::readdir(folder)) {
                const int fd = std::atoi(entry->d_name);
                if (entry->d_name[0] != '.' && fd > 2 && fd != ::dirfd(folder)) {
                    write(stdout, "fd " + std::to_string(fd) + "\n");
                }
            }
            ::closedir(folder);
        } else if (command == "fork-sleep") {
            const auto milliseconds = std::stoll(value());
            const pid_t grandchild = ::fork();
            if (grandchild == 0) {
                std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
                ::_exit(0);
            }
            write(stdout, "grandchild " + std::to_string(grandchild) + "\n");
        } else if (command == "signals") {
            std::ifstream status("/proc/self/status");
            for (std::string line; std::getline(status, line);) {
                if (line.rfind("SigBlk:", 0) == 0 || line.rfind("SigIgn:", 0) == 0) write(stdout, line + "\n");
            }
#endif
        } else {
            write(stderr, "unknown command: " + command + "\n");
            return 64;
        }
    }
    return 0;
}
