// Removing one file that must lie inside a given folder, whatever the names or links say.
#pragma once
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace wayfold::platform {

// Removes the regular file `relative` ("/" between its names) below the folder `root`. Each
// name is opened relative to the one before, and no link below `root` is followed, so neither
// "..", an absolute path nor a link (swapped in at any moment) can reach a file outside it.
// Throws std::runtime_error with a sentence naming the fault.
void remove_file_below(const std::filesystem::path& root, std::string_view relative);

// The names of `relative`, refused (std::runtime_error) when one would step out of the folder or
// is no name at all; on Windows also a name holding "\" or ":" (a drive, a stream).
std::vector<std::string> names_below(std::string_view relative);

}  // namespace wayfold::platform
