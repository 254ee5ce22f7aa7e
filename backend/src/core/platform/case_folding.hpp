// The simple Unicode lower-case mapping of one code point, from the system's tables.
#pragma once

namespace wayfold::platform {

char32_t lower_case(char32_t code_point);

}  // namespace wayfold::platform
