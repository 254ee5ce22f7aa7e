// Facts about the running process that each platform answers its own way.
#pragma once
#include <filesystem>

namespace wayfold::platform {

// The absolute path of the running executable file.
std::filesystem::path executable_path();

}  // namespace wayfold::platform
