// What may serve as a folder that Wayfold writes into or deletes from: the movies folder, the TV
// folder and a batch's destinations.
#pragma once
#include <optional>
#include <string>
#include <string_view>

namespace wayfold::services {

// Why `folder` may not be used, as the end of a sentence about it ("is not an absolute path"), or
// nullopt when it may. It must be an absolute path holding no NUL and no "." or ".." name, and
// may not be the root of the system disk; another drive's root is fine. Empty is not absolute.
std::optional<std::string> storage_folder_fault(std::string_view folder);

// The same for a folder the settings are to save, which must also work: no control character, not
// a file (nor below one), and not in one of the system's own folders, judged both as written and
// as the file system resolves it (links followed), so that a link into /etc is caught as well as a
// name under /proc/self that resolves elsewhere. A folder that does not exist yet may be saved.
std::optional<std::string> saved_folder_fault(std::string_view folder);

}  // namespace wayfold::services
