// The texts the launcher puts into the web view: the navigation, the failure page and its
// messages.
#pragma once
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

namespace wayfold::shell {

std::string extraction_failed_message(std::error_code error);
std::string launch_failed_message(const std::filesystem::path& backend_file, std::error_code error);
std::string not_healthy_message(std::uint16_t port);

std::string navigation_script(std::uint16_t port);

// Makes the message safe inside the failure page's single-quoted script string and its HTML,
// so that the page shows exactly this text: quotes, backslashes, line breaks and markup alike.
std::string escape_failure_message(std::string_view message);
// Markup characters as entities, for text inside a page.
std::string escape_html(std::string_view text);
std::string failure_page_script(std::string_view message);

}  // namespace wayfold::shell
