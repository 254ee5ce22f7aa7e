// Real file systems for the copy tests, in a mount namespace of the test's own so that nothing it
// mounts is seen, or left behind, outside it: a tmpfs, and a FAT32 image through FUSE that can be
// paused like a slow drive (while its FUSE process is stopped, every write to it waits).
#pragma once
#ifndef _WIN32
#include "temp_dir.hpp"

#include <fcntl.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <optional>
#include <sched.h>
#include <spawn.h>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

// Enters a private mount namespace; the reason when it cannot (not root, no namespaces). Call it
// before the test starts a thread: the calling thread moves, and whatever it starts from then on.
inline std::optional<std::string> enter_private_mounts() {
    if (::unshare(CLONE_NEWNS) != 0) return std::string("no mount namespace: ") + std::strerror(errno);
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
        return std::string("mounts cannot be made private: ") + std::strerror(errno);
    return std::nullopt;
}

inline void mount_tmpfs(const std::filesystem::path& dir, const std::string& size) {
    std::filesystem::create_directories(dir);
    const std::string options = "size=" + size;
    if (::mount("tmpfs", dir.c_str(), "tmpfs", 0, options.c_str()) != 0)
        throw std::runtime_error("cannot mount a tmpfs: " + std::string(std::strerror(errno)));
}

// The drive pulled as a person pulls it: detached at once, even with files open on it, and its
// mount point removed (as a desktop does) unless kept (as a fixed mount leaves it).
inline void pull_drive(const std::filesystem::path& dir, bool keep_mount_point) {
    if (::umount2(dir.c_str(), MNT_DETACH) != 0)
        throw std::runtime_error("cannot unmount: " + std::string(std::strerror(errno)));
    if (!keep_mount_point) std::filesystem::remove(dir);
}

// (The mount table escapes spaces in paths: the paths of test mounts have none.)
inline bool is_mount_point(const std::filesystem::path& dir) {
    return read_file("/proc/self/mountinfo").find(" " + dir.string() + " ") != std::string::npos;
}

// Runs a program found on PATH with its output dropped; its pid, or -1.
inline pid_t spawn_quietly(std::vector<std::string> args) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    std::vector<char*> argv;
    for (auto& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    pid_t pid = -1;
    const int failed = ::posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    return failed ? -1 : pid;
}

inline bool run_quietly(std::vector<std::string> args) {
    const pid_t pid = spawn_quietly(std::move(args));
    int status = 0;
    return pid > 0 && ::waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Why a FAT32 drive cannot be had here (scripts/setup installs fusefat and dosfstools), or nullopt.
inline std::optional<std::string> fat_drive_missing() {
    if (::access("/dev/fuse", R_OK | W_OK) != 0) return "no /dev/fuse";
    for (const char* tool : {"fusefat", "mkfs.vfat"})
        if (!run_quietly({"sh", "-c", std::string("command -v ") + tool})) return std::string("no ") + tool;
    return std::nullopt;
}

class FatDrive {
public:
    // A fresh FAT32 image of `mebibytes` at `image`, mounted at `dir` through fusefat.
    FatDrive(const std::filesystem::path& image, const std::filesystem::path& dir, int mebibytes)
        : image_(image), dir_(dir) {
        std::filesystem::create_directories(dir);
        write_file(image, "");
        std::filesystem::resize_file(image, static_cast<std::uintmax_t>(mebibytes) << 20);
        if (!run_quietly({"mkfs.vfat", "-F", "32", image.string()})) throw std::runtime_error("mkfs.vfat failed");
        mount();
    }
    ~FatDrive() { unmount(); }
    FatDrive(const FatDrive&) = delete;
    FatDrive& operator=(const FatDrive&) = delete;

    void pause() { ::kill(pid_, SIGSTOP); }
    void resume() { ::kill(pid_, SIGCONT); }
    // Unplugged and plugged in again: what its FUSE process held in memory is gone.
    void remount() {
        unmount();
        mount();
    }

private:
    void mount() {
        pid_ = spawn_quietly({"fusefat", "-f", "-o", "rw+", image_.string(), dir_.string()});
        if (pid_ < 0) throw std::runtime_error("cannot start fusefat");
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!is_mount_point(dir_)) {
            if (std::chrono::steady_clock::now() > deadline) throw std::runtime_error("fusefat did not mount");
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }
    void unmount() {
        resume();
        // fusefat leaves when its file system is unmounted; one already pulled is ended.
        if (::umount2(dir_.c_str(), 0) != 0) {
            ::umount2(dir_.c_str(), MNT_DETACH);
            ::kill(pid_, SIGKILL);
        }
        ::waitpid(pid_, nullptr, 0);
    }

    std::filesystem::path image_, dir_;
    pid_t pid_ = -1;
};

#endif
