// The figures of the volume that holds, or would hold, a destination folder.
#pragma once
#include "services/storage_records.hpp"

#include <string>

namespace wayfold::services {

// Measures the volume of `path`, or for a path that does not exist yet, of its nearest existing
// ancestor up to its anchor (its root; a relative path is its own anchor). Throws NotFound
// "Path not found: <path>" when no volume answers for the path at all, else DiskError with the
// system's text.
DiskRecord measure_disk(const std::string& path);

}  // namespace wayfold::services
