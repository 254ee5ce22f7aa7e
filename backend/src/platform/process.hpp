// Facts about the running process that each platform answers its own way.
#pragma once
#include <cstddef>
#include <filesystem>

namespace wayfold::platform {

// The absolute path of the running executable file.
std::filesystem::path executable_path();

// Raises the limit of open files to the most the system grants this process, and answers it.
std::size_t raise_open_file_limit();

}  // namespace wayfold::platform
