// Error texts in this platform's form.
#pragma once
#include <string>
#include <system_error>

namespace wayfold::platform {

// "<the system's description> (os error <number>)"
std::string os_error_text(const std::error_code& ec);

}  // namespace wayfold::platform
