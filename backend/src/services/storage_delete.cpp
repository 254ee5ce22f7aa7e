#include "services/storage_delete.hpp"

#include "core/error_kinds.hpp"
#include "core/logging.hpp"
#include "core/platform/paths.hpp"
#include "core/platform/remove_below.hpp"
#include "core/platform/separators.hpp"
#include "services/on_drive.hpp"
#include "services/storage_folder.hpp"
#include "services/storage_walk.hpp"
#include "services/subtitles.hpp"

#include <algorithm>
#include <filesystem>
#include <optional>
#include <set>

namespace wayfold::services {

namespace fs = std::filesystem;

namespace {

// Refused names quoted in the request's log line; the rest are counted.
constexpr std::size_t LOGGED_REFUSALS = 5;

// The feature frees watched episodes: only videos and the subtitles beside them may go.
void check_deletable_name(std::string_view relative) {
    const std::string_view name = platform::last_name(relative, "/");
    if (!is_video_file(name) && !is_subtitle_file(name)) throw std::runtime_error("Not a video or subtitle file");
}

// The episode's file as the page names it, or, when only its converted copy is on the drive, that.
// Only looked at here: the removal goes through the folder, which follows no link.
std::string converted_in_place(const fs::path& root, const std::string& file) {
    std::error_code ec;
    if (fs::exists(fs::symlink_status(root / platform::utf8_path(file), ec))) return file;
    for (const std::string& name : converted_names(file))
        if (fs::is_regular_file(fs::symlink_status(root / platform::utf8_path(name), ec))) return name;
    return file;
}

}  // namespace

DeleteResponse remove_files(SettingsStore& settings, FolderLinks& folder_links, const DeleteRequest& request) {
    const std::string root = settings.current()->storage.tv_path;
    if (root.empty()) throw BadInput("No TV folder is set");
    if (const auto fault = storage_folder_fault(root)) throw BadInput("The TV folder " + *fault + ": " + root);
    const auto log = logger("storage");
    std::optional<platform::FolderBelow> folder;
    try {
        folder.emplace(platform::utf8_path(root), folder_links.was_link(root));
    } catch (const std::exception& error) {
        log->warn("Nothing deleted from '{}': {}", root, error.what());
        throw BadInput(std::string("Cannot open the TV folder: ") + error.what());
    }
    DeleteResponse answer;
    auto& [deleted, failed] = answer;
    std::string refusals;
    for (const std::string& file : request.files) {
        try {
            check_deletable_name(file);
            const std::string there = converted_in_place(platform::utf8_path(root), file);
            folder->remove_file(there);
            deleted.emplace_back(there);
        } catch (const std::exception& error) {
            if (failed.size() < LOGGED_REFUSALS)
                refusals += fmt::format("{}'{}': {}", refusals.empty() ? "" : "; ", file, error.what());
            failed.push_back({file, error.what()});
        }
    }
    // A season freed of its last episode leaves no empty folder behind, nor a show of its last
    // season; the TV folder itself stays.
    std::set<std::string_view> parents;  // each once, however many files left it
    for (const std::string& file : deleted)
        if (const auto slash = file.rfind('/'); slash != std::string::npos)
            parents.insert(std::string_view(file).substr(0, slash));
    for (const std::string_view parent : parents) folder->remove_empty_folders(parent);
    if (failed.empty()) {
        log->info("Deleted {} file(s) from '{}'", deleted.size(), root);
    } else {
        const std::size_t more = failed.size() - std::min(failed.size(), LOGGED_REFUSALS);
        log->warn("Deleted {} file(s) from '{}', refused {}: {}{}", deleted.size(), root, failed.size(), refusals,
                  more ? fmt::format(" and {} more", more) : "");
    }
    return answer;
}

}  // namespace wayfold::services
