// The two listings of the video files under a destination folder: the library tree (grouped and
// sorted here) and the flat scan (in file-system order). `path` is UTF-8 text; a missing path, or
// one naming a file, gives an empty listing; a walk cut short by `limits` lists what it found.
#pragma once
#include "services/storage_records.hpp"
#include "services/storage_walk.hpp"

#include <string>

namespace wayfold::services {

LibraryRecord list_library(const std::string& path, const WalkLimits& limits = {});
// The scan as its answer's JSON text, the text of a ScanRecord: each name and folder is escaped as
// the walk finds it and the text written once at the end, since a tree of many files would
// otherwise be held twice, as strings and as text.
std::string scan_folder(const std::string& path, const WalkLimits& limits = {});

}  // namespace wayfold::services
