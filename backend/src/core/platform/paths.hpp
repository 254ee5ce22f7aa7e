// Paths as this platform writes them, from and to UTF-8 text.
#pragma once
#include <filesystem>
#include <string>
#include <string_view>

namespace wayfold::platform {

// A path from UTF-8 text (never through the narrow code page).
std::filesystem::path utf8_path(std::string_view text);

// A path as UTF-8 text (never through the narrow code page).
std::string utf8_text(const std::filesystem::path& path);

// The platform's joining: `second` follows `first` after one separator unless `first` already
// ends in one; an absolute `second` replaces `first`, and so does any `second` after an empty
// `first`. On Windows the separator is "\", "/" also ends `first`, and a `second` that begins
// with either or names a drive ("D:...") counts as absolute.
std::string join_path(std::string_view first, std::string_view second);

// The root of the disk the system runs from: "/", or on Windows the drive root of the Windows folder.
std::filesystem::path system_root();

}  // namespace wayfold::platform
