// The figures of the volume that holds, or would hold, a destination folder.
#pragma once
#include "services/storage_records.hpp"

#include <stdexcept>
#include <string>

namespace wayfold::services {

// The volume could not be measured. `not_found` when no volume answers for the path at all.
class VolumeError : public std::runtime_error {
public:
    VolumeError(const std::string& text, bool not_found) : std::runtime_error(text), not_found_(not_found) {}
    bool not_found() const { return not_found_; }

private:
    bool not_found_;
};

// Measures the volume of `path`, or for a path that does not exist yet, of its nearest existing
// ancestor up to its anchor (its root; a relative path is its own anchor). Throws VolumeError.
DiskRecord measure_disk(const std::string& path);

}  // namespace wayfold::services
