// Paths travel to and from the client as UTF-8 text; these conversions keep them intact on every
// platform (the narrow path constructor would read the system code page on Windows).
#pragma once
#include <filesystem>
#include <string>
#include <string_view>

namespace wayfold::services {

inline std::filesystem::path path_from_utf8(std::string_view text) {
    return std::filesystem::path(std::u8string(text.begin(), text.end()));
}

inline std::string utf8_of(const std::filesystem::path& path) {
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

}  // namespace wayfold::services
