// File-system services that differ between platforms.
#pragma once
#include <filesystem>
#include <string_view>

namespace wayfold::platform {

// Writes `content` to a new file beside `path` (readable and writable by the user only), flushes
// it to the disk and renames it over `path`, so a reader sees the old file or the new one whole.
void replace_file_atomically(const std::filesystem::path& path, std::string_view content);

}  // namespace wayfold::platform
