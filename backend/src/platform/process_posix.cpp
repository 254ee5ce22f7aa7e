/*
 * Resolves the kernel's link to the running program; canonical throws on failure.
 */
#include "platform/process.hpp"

namespace wayfold::platform {

std::filesystem::path executable_path() {
    return std::filesystem::canonical("/proc/self/exe");
}

}  // namespace wayfold::platform
