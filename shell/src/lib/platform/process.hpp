// Starting, ending and waiting for the backend process; each platform its own way.
#pragma once
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

namespace wayfold::shell::platform {

// A plain value: copies share what the system keeps for the process, which wait_for_process
// releases once.
class ChildProcess {
public:
#ifdef _WIN32
    // The process, its main thread, and the job that ends it when this process ends.
    struct Handles {
        void* process;
        void* thread;
        void* job;
    };
    ChildProcess(long id, Handles handles) : id_(id), handles_(handles) {}
    const Handles& handles() const { return handles_; }
#else
    explicit ChildProcess(long id) : id_(id) {}
#endif
    long id() const { return id_; }

private:
    long id_;
#ifdef _WIN32
    Handles handles_;
#endif
};

struct StartResult {
    std::optional<ChildProcess> child;
    std::error_code error;
};

// Starts the program with these arguments, the environment, the standard handles and the
// working folder inherited. The child ends when this process ends, even when this process is
// killed; call from the main thread, whose end counts as the process's end.
StartResult start_process(const std::filesystem::path& program, const std::vector<std::string>& arguments);

// Asks the process to end (exit code 1 where the platform lets us choose it).
std::error_code terminate_process(const ChildProcess& child);

// Waits without a time limit and releases what the system keeps for the process.
std::error_code wait_for_process(const ChildProcess& child);

}  // namespace wayfold::shell::platform
