/*
 * Goes through std::u8string, the type by which std::filesystem takes and gives text as UTF-8
 * whatever the platform.
 */
#include "core/platform/paths.hpp"

namespace wayfold::platform {

std::filesystem::path utf8_path(std::string_view text) {
    return std::filesystem::path(std::u8string(text.begin(), text.end()));
}

std::string utf8_text(const std::filesystem::path& path) {
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

}  // namespace wayfold::platform
