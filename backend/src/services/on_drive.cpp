#include "services/on_drive.hpp"

#include "core/platform/paths.hpp"

namespace wayfold::services {

bool holds_copy(const std::optional<platform::PathInfo>& source, const std::optional<platform::PathInfo>& found) {
    return found && (source ? found->size == source->size : found->size > 0);
}

OnDriveRecord find_on_drive(const std::vector<DrivePlace>& places) {
    OnDriveRecord answer;
    for (const DrivePlace& place : places) {
        if (place.destination.empty()) continue;
        // The destination first: most of a catalogue is not on the drive, and then the source,
        // perhaps on a slow share, is never asked.
        const auto found = platform::path_info(platform::utf8_path(place.destination));
        if (!found) continue;
        if (holds_copy(platform::path_info(platform::utf8_path(place.source)), found))
            answer.on_drive.push_back(place.id);
    }
    return answer;
}

}  // namespace wayfold::services
