/*
 * Remembers per folder whether it was a symbolic link, under one mutex; was_link() looks at the
 * disk only when nothing is noted yet.
 */
#include "services/folder_links.hpp"

#include "core/platform/paths.hpp"

#include <filesystem>

namespace wayfold::services {

namespace {

bool is_link_now(const std::string& folder) {
    std::error_code ec;
    // The error is dropped: a missing or unreadable path counts as no link.
    return std::filesystem::is_symlink(std::filesystem::symlink_status(platform::utf8_path(folder), ec));
}

}  // namespace

void FolderLinks::note(const std::string& folder) {
    const bool link = is_link_now(folder);
    std::lock_guard lock(mutex_);
    links_[folder] = link;
}

bool FolderLinks::was_link(const std::string& folder) {
    std::lock_guard lock(mutex_);
    const auto [at, added] = links_.try_emplace(folder, false);
    if (added) at->second = is_link_now(folder);
    return at->second;
}

}  // namespace wayfold::services
