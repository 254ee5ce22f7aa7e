// Starting, ending and waiting for the backend process; each platform its own way.
#pragma once
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

namespace wayfold::shell::platform {

class ChildProcess {
public:
    explicit ChildProcess(long id) : id_(id) {}
    long id() const { return id_; }

private:
    long id_;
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
