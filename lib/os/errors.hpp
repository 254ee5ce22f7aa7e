// The system's words for an error, as the backend's messages and the shell's pages show them.
#pragma once
#include <string>
#include <system_error>

namespace wayfold::os {

// The system's own description, UTF-8, without the line break it may end in.
std::string error_description(const std::error_code& error);

// "<the system's description> (os error <number>)"
std::string error_text(const std::error_code& error);

}  // namespace wayfold::os
