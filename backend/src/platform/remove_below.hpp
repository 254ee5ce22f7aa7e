// Removing one file that must lie inside a given folder, whatever the names or links say.
#pragma once
#include <filesystem>
#include <string_view>

namespace wayfold::platform {

// Removes the regular file `relative` ("/" between its names) below the folder `root`. Each
// name is opened relative to the one before, and no link below `root` is followed, so neither
// "..", an absolute path nor a link (swapped in at any moment) can reach a file outside it.
// Throws std::runtime_error with a sentence naming the fault.
void remove_file_below(const std::filesystem::path& root, std::string_view relative);

}  // namespace wayfold::platform
