// The characters that separate the names of a path on this platform.
#pragma once
#include <string_view>

namespace wayfold::platform {

#ifdef _WIN32
inline constexpr std::string_view SEPARATORS = "/\\";
#else
inline constexpr std::string_view SEPARATORS = "/";
#endif

}  // namespace wayfold::platform
