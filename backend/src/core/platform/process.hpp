// Facts about the running process that each platform answers its own way.
#pragma once
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace wayfold::platform {

// The absolute path of the running executable file.
std::filesystem::path executable_path();

// Raises the limit of open files to the most the system grants this process, and answers it.
std::size_t raise_open_file_limit();

// The signals that ask the process to end in good order.
std::vector<int> stop_signals();

// An environment variable's value as UTF-8 text; nullopt when unset.
std::optional<std::string> environment(const char* name);

}  // namespace wayfold::platform
