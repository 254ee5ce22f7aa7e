// A Windows command line from separate arguments, quoted so that the C runtime (and
// CommandLineToArgvW) hands the program exactly these arguments back. Pure, so it is tested on
// every platform.
#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace wayfold::shell::platform {

std::string quote_windows_argument(std::string_view argument);
std::string windows_command_line(const std::vector<std::string>& arguments);

}  // namespace wayfold::shell::platform
