// Text services for comparing paths that another machine reported.
#pragma once
#include <cstddef>
#include <string_view>

namespace wayfold::platform {

// If `text` begins with `prefix`, compared code point by code point with each lower-cased (the
// simple Unicode mapping), the number of bytes of `text` that the prefix covers; otherwise npos.
std::size_t prefix_length_ignoring_case(std::string_view text, std::string_view prefix);

}  // namespace wayfold::platform
