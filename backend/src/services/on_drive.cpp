#include "services/on_drive.hpp"

#include "core/platform/paths.hpp"
#include "services/convert/conversion_plan.hpp"

namespace wayfold::services {

bool holds_copy(const std::optional<platform::PathInfo>& source, const std::optional<platform::PathInfo>& found) {
    return found && (source ? found->size == source->size : found->size > 0);
}

std::vector<std::string> converted_names(std::string_view path) {
    std::vector<std::string> names;
    for (const std::string_view extension : convert::CONTAINER_EXTENSIONS)
        if (std::string name = convert::with_extension(path, extension); name != path) names.push_back(std::move(name));
    return names;
}

namespace {

// A converted copy is renamed into place only once whole and checked: any such file that is not
// empty is one.
bool holds_converted(const std::string& destination) {
    for (const std::string& name : converted_names(destination))
        if (const auto found = platform::path_info(platform::utf8_path(name)); found && found->size > 0) return true;
    return false;
}

}  // namespace

OnDriveRecord find_on_drive(const std::vector<DrivePlace>& places) {
    OnDriveRecord answer;
    for (const DrivePlace& place : places) {
        if (place.destination.empty()) continue;
        // The destination first: most of a catalogue is not on the drive, and then the source,
        // perhaps on a slow share, is never asked.
        const auto found = platform::path_info(platform::utf8_path(place.destination));
        if (found ? holds_copy(platform::path_info(platform::utf8_path(place.source)), found)
                  : holds_converted(place.destination))
            answer.on_drive.push_back(place.id);
    }
    return answer;
}

}  // namespace wayfold::services
