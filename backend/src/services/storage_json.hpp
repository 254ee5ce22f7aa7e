// The scan answer as JSON text, written straight from the record: a scan may list a hundred
// thousand files, and building a JSON value tree first would cost more than the walk itself.
// The text is the one json::write(json::encode(record)) gives.
#pragma once
#include "services/storage_records.hpp"

#include <string>

namespace wayfold::services {

std::string scan_json(const ScanRecord& record);

}  // namespace wayfold::services
