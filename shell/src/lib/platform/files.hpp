// Where the backend is written out, and the writing itself; each platform its own way.
#pragma once
#include <cstddef>
#include <filesystem>
#include <span>
#include <string_view>
#include <system_error>

namespace wayfold::shell::platform {

// The per-user folder for files that may be rebuilt at any time.
std::filesystem::path user_cache_folder();

// Creates the folder (and missing parents) readable by the user only, then creates or empties
// the file in it, executable by the user only, and writes the bytes. A link planted in place of
// the folder or the file is refused, never followed. A partly written file is left in place.
std::error_code write_private_executable(const std::filesystem::path& folder, std::string_view file_name,
                                         std::span<const std::byte> bytes);

}  // namespace wayfold::shell::platform
