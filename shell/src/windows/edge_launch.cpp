#include "edge_launch.hpp"

#include "launch_messages.hpp"
#include "platform/command_line.hpp"

namespace fs = std::filesystem;

namespace wayfold::shell::edge {

namespace {

std::string utf8(const fs::path& path) {
    const std::u8string text = path.u8string();
    return {text.begin(), text.end()};
}

// "</script>" or "<!--" inside a script would end or upset the element; "<\/" and "<\!" read the
// same inside the script's strings, where the launcher's markup lives.
std::string escape_script(std::string_view script) {
    std::string escaped;
    for (size_t i = 0; i < script.size(); ++i) {
        escaped += script[i];
        if (script[i] == '<' && i + 1 < script.size() && (script[i + 1] == '/' || script[i + 1] == '!')) {
            escaped += '\\';
        }
    }
    return escaped;
}

}  // namespace

std::optional<std::string> navigation_target(std::string_view script) {
    constexpr std::string_view prefix = "window.location.href = '";
    if (!script.starts_with(prefix) || !script.ends_with('\'')) return std::nullopt;
    std::string address(script.substr(prefix.size(), script.size() - prefix.size() - 1));
    if (address.find_first_of("'\\") != std::string::npos) return std::nullopt;
    const size_t scheme_end = address.find("://");
    if (scheme_end == std::string::npos) return std::nullopt;
    // http://127.0.0.1:7842 and http://127.0.0.1:7842/ are the same page; the browser shows the latter.
    if (address.find('/', scheme_end + 3) == std::string::npos) address += '/';
    return address;
}

std::string page_running_scripts(std::string_view title, const std::vector<std::string>& scripts) {
    std::string page = "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>" + escape_html(title) +
                       "</title></head><body>\n<script>\n";
    for (const auto& script : scripts) page += escape_script(script) + ";\n";
    page += "</script>\n</body></html>\n";
    return page;
}

std::string file_url(const fs::path& windows_path) {
    std::string path = utf8(windows_path);
    for (char& c : path) {
        if (c == '\\') c = '/';
    }
    // A share's server is the address's host; a drive path has none.
    std::string url = path.starts_with("//") ? "file:" : "file:///";
    constexpr std::string_view hex = "0123456789ABCDEF";
    for (const char c : path) {
        const auto byte = static_cast<unsigned char>(c);
        const bool plain = (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') ||
                           (byte >= '0' && byte <= '9') || std::string_view("-._~/:").find(c) != std::string_view::npos;
        if (plain) {
            url += c;
        } else {
            url += '%';
            url += hex[byte >> 4];
            url += hex[byte & 0xF];
        }
    }
    return url;
}

std::vector<std::string> edge_arguments(std::string_view address, const fs::path& profile_folder,
                                        const WindowSettings& window) {
    return {
        "--app=" + std::string(address),
        "--user-data-dir=" + utf8(profile_folder),
        "--window-size=" + std::to_string(window.width) + "," + std::to_string(window.height),
        // A profile of our own is new to Edge: no welcome pages, no asking to be the default browser.
        "--no-first-run",
        "--no-default-browser-check",
    };
}

std::string edge_command_line(const fs::path& browser, std::string_view address, const fs::path& profile_folder,
                              const WindowSettings& window) {
    std::vector<std::string> arguments{utf8(browser)};
    for (auto& argument : edge_arguments(address, profile_folder, window)) arguments.push_back(std::move(argument));
    return platform::windows_command_line(arguments);
}

}  // namespace wayfold::shell::edge
