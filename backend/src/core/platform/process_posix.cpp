/*
 * Asks the system about the running process on POSIX: its binary's path, its open-file limit, its
 * stop signals and its environment; the functions share no state.
 */
#include "core/platform/process.hpp"

#include <sys/resource.h>

#include <csignal>
#include <cstdlib>

namespace wayfold::platform {

std::filesystem::path executable_path() { return std::filesystem::canonical("/proc/self/exe"); }

std::size_t raise_open_file_limit() {
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0) return 1024;
    if (limit.rlim_cur != limit.rlim_max) {
        // Only the soft limit moves, up to the hard one; if that fails, the old soft limit is
        // returned.
        rlimit raised = limit;
        raised.rlim_cur = limit.rlim_max;
        if (::setrlimit(RLIMIT_NOFILE, &raised) == 0) limit = raised;
    }
    if (limit.rlim_cur == RLIM_INFINITY) return static_cast<std::size_t>(1) << 20;
    return static_cast<std::size_t>(limit.rlim_cur);
}

std::vector<int> stop_signals() { return {SIGINT, SIGTERM}; }

std::optional<std::string> environment(const char* name) {
    const char* value = std::getenv(name);
    if (!value) return std::nullopt;
    return std::string(value);
}

}  // namespace wayfold::platform
