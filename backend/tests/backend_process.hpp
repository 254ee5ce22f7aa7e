// The backend executable as a process of its own, started on a free port in a folder of its own.
#pragma once
#ifndef _WIN32
#include "temp_dir.hpp"

#include <fcntl.h>
#include <sys/wait.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <spawn.h>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

// A copy of the backend in a folder of its own (it writes config.json and app.log beside itself),
// started on a free port; with `open_files`, under that limit of open files (soft and hard).
class BackendProcess {
public:
    // `options` follow the port on the command line (not with `open_files`).
    explicit BackendProcess(const std::filesystem::path& folder, int open_files = 0,
                            std::vector<std::string> options = {})
        : log_(folder / "app.log") {
        // What an earlier backend in this folder logged is passed over.
        std::error_code ec;
        const auto logged = std::filesystem::file_size(log_, ec);
        const std::size_t logged_before = ec ? 0 : static_cast<std::size_t>(logged);
        const std::filesystem::path exe = folder / "wayfold-backend";
        // A backend started again in its folder finds what the last one left there.
        if (!std::filesystem::exists(exe)) std::filesystem::copy_file(WAYFOLD_BACKEND_EXE, exe);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        std::string path = exe.string(), option = "--port", port = "0";
        std::string shell = "/bin/sh", flag = "-c";
        std::string script = "ulimit -n " + std::to_string(open_files) + " && exec \"$0\" \"$@\"";
        std::vector<char*> direct{path.data(), option.data(), port.data()};
        for (std::string& extra : options) direct.push_back(extra.data());
        direct.push_back(nullptr);
        char* limited[] = {shell.data(), flag.data(), script.data(), path.data(), option.data(), port.data(), nullptr};
        const int failed = open_files > 0 ? posix_spawn(&pid_, shell.c_str(), &actions, nullptr, limited, environ)
                                          : posix_spawn(&pid_, path.c_str(), &actions, nullptr, direct.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        if (failed) throw std::runtime_error("cannot start the backend");
        const std::string marker = "Listening on http://127.0.0.1:";
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (std::chrono::steady_clock::now() < deadline) {
            const std::string log = read_file(log_);
            if (const auto at = log.find(marker, logged_before); at != std::string::npos) {
                port_ = static_cast<unsigned short>(std::stoi(log.substr(at + marker.size())));
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        throw std::runtime_error("the backend did not start");
    }
    ~BackendProcess() {
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
    }
    unsigned short port() const { return port_; }
    void signal(int number) const { ::kill(pid_, number); }
    // The exit status, or -1 when it did not exit on its own within the time.
    int wait_exit() {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (std::chrono::steady_clock::now() < deadline) {
            int status = 0;
            if (::waitpid(pid_, &status, WNOHANG) == pid_) {
                pid_ = -1;
                return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return -1;
    }
    std::string log() const { return read_file(log_); }

private:
    std::filesystem::path log_;
    pid_t pid_ = -1;
    unsigned short port_ = 0;
};

#endif
