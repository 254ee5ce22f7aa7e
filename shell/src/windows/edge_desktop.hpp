// The desktop layer on Windows: each window is a Microsoft Edge window in application mode.
//
// A window stays hidden (no Edge yet) while scripts are evaluated in it; showing it starts Edge on
// the address the navigation script named, or on a page of ours that runs the other scripts on an
// empty document. The window is destroyed when that Edge process ends. Scripts evaluated after a
// window is shown cannot reach into Edge's document and are dropped; the shell evaluates none.
#pragma once
#include "desktop.hpp"

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace wayfold::shell::edge {

struct EdgeOptions {
    std::filesystem::path browser;         // msedge.exe
    std::filesystem::path profile_folder;  // Edge's user data for our windows
    std::filesystem::path page_folder;     // the pages of windows shown with scripts
    // Told when a window cannot be shown: Edge cannot be started, or the page not written.
    std::function<void(const std::string&)> report = [](const std::string& message) { report_fatal_error(message); };
};

// msedge.exe where Windows registers it (App Paths, the user's then the machine's), then in the
// Program Files folders.
std::optional<std::filesystem::path> find_edge();

std::unique_ptr<Application> build_edge_application(ApplicationDefinition definition, EdgeOptions options);

}  // namespace wayfold::shell::edge
