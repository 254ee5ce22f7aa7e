// Reading a file as its drive holds it, not as memory still caches it.
#pragma once
#include <cstddef>
#include <filesystem>
#include <functional>

namespace wayfold::platform {

// Drops the file's cached pages (it must be flushed already), then reads it from start to end,
// handing each block to `on_bytes`. Throws std::runtime_error naming the file.
void read_from_drive(const std::filesystem::path& path, const std::function<void(const char*, std::size_t)>& on_bytes);

}  // namespace wayfold::platform
