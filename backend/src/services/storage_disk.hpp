// The figures of the volume that holds, or would hold, a destination folder.
#pragma once
#include "http/http_error.hpp"
#include "services/storage_records.hpp"

#include <string>

namespace wayfold::services {

// The volume could not be measured: 404 "Path not found: <path>" when no volume answers for the
// path at all, else 500 with the system's text.
class VolumeError : public http::HttpError {
public:
    using http::HttpError::HttpError;
};

// Measures the volume of `path`, or for a path that does not exist yet, of its nearest existing
// ancestor up to its anchor (its root; a relative path is its own anchor). Throws VolumeError.
DiskRecord measure_disk(const std::string& path);

}  // namespace wayfold::services
