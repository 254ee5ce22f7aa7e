// The Windows desktop layer shows each window as a Microsoft Edge window in application mode
// (no tabs, no address bar). These pure parts decide what Edge is started with; they build and are
// tested on every platform.
#pragma once
#include "desktop.hpp"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace wayfold::shell::edge {

// The address a script sends the document to, when it is nothing but the launcher's navigation
// ("window.location.href = '<address>'"); the window then opens on that address directly.
std::optional<std::string> navigation_target(std::string_view script);

// A page that runs the scripts, in order, on an empty document: what evaluating them on the
// blank start page would show.
std::string page_running_scripts(std::string_view title, const std::vector<std::string>& scripts);

// file:///C:/Users/me/page.html for C:\Users\me\page.html (a share \\server\folder gives
// file://server/folder), every byte outside the plain characters percent-encoded.
std::string file_url(const std::filesystem::path& windows_path);

// msedge.exe --app=<address> --user-data-dir=<profile> and the window's size: Edge's own
// profile folder keeps this window apart from the user's browser windows.
std::vector<std::string> edge_arguments(std::string_view address, const std::filesystem::path& profile_folder,
                                        const WindowSettings& window);
// The whole command line, quoted for Windows.
std::string edge_command_line(const std::filesystem::path& browser, std::string_view address,
                              const std::filesystem::path& profile_folder, const WindowSettings& window);

}  // namespace wayfold::shell::edge
