// The system's own description of an error code; each platform its own way.
#pragma once
#include <string>
#include <system_error>

namespace wayfold::shell::platform {

// UTF-8, without a trailing line break.
std::string error_description(std::error_code error);

}  // namespace wayfold::shell::platform
