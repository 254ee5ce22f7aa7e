// The two listings of the video files under a destination folder: the library tree (grouped and
// sorted here) and the flat scan (in file-system order). A missing path, or one naming a file,
// gives an empty listing.
#pragma once
#include "services/storage_records.hpp"

#include <string>

namespace wayfold::services {

LibraryRecord list_library(const std::string& path);
ScanRecord scan_folder(const std::string& path);

}  // namespace wayfold::services
