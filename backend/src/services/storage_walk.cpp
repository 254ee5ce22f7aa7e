#include "services/storage_walk.hpp"

#include "core/logging.hpp"

#include <algorithm>
#include <filesystem>
#include <optional>
#include <utility>

namespace wayfold::services {

namespace {

struct Pending {
    std::string folder;
    std::vector<std::string> subfolders;
};

}  // namespace

std::string_view file_extension(std::string_view name) {
    const auto dot = name.rfind('.');
    const auto first = name.find_first_not_of('.');
    if (dot == std::string_view::npos || first == std::string_view::npos || first > dot) return {};
    return name.substr(dot);
}

// Asked of every file of a walk: folded once into a small buffer rather than compared with each
// extension in turn ignoring case.
bool is_video_file(std::string_view name) {
    const std::string_view extension = file_extension(name);
    char folded[8];
    if (extension.size() > sizeof folded) return false;  // longer than any video extension
    for (std::size_t i = 0; i < extension.size(); ++i) {
        const char c = extension[i];
        folded[i] = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    }
    const std::string_view lower(folded, extension.size());
    return std::find(VIDEO_EXTENSIONS.begin(), VIDEO_EXTENSIONS.end(), lower) != VIDEO_EXTENSIONS.end();
}

namespace {

// The file's size, or nullopt with a WARNING line: one unreadable file must not hide the others.
std::optional<std::int64_t> readable_size(const platform::FolderReader& reader, const std::string& folder,
                                          const std::string& name) {
    try {
        return reader.file_size(name);
    } catch (const std::filesystem::filesystem_error& error) {
        logger("main")->warn("Passed over '{}': cannot read its size: {}", platform::join_path(folder, name),
                             error.code().message());
        return std::nullopt;
    }
}

}  // namespace

WalkEnd walk_video_files(const std::string& root, NameOrder order, const std::function<void(const FoundFile&)>& visit,
                         const WalkLimits& limits) {
    std::vector<Pending> stack;
    stack.push_back({root, {}});
    std::vector<platform::FolderEntry> entries;  // one list for every folder, so that its names' room serves again
    std::vector<const std::string*> videos;
    std::size_t budget = limits.max_entries;
    while (!stack.empty()) {
        if (limits.stop && limits.stop()) {
            logger("main")->info("Listing of '{}' stopped: the client has gone", root);
            return WalkEnd::stopped;
        }
        Pending current = std::move(stack.back());
        stack.pop_back();
        // The root may be a link to the folder; below it, links are not entered.
        platform::FolderReader reader(current.folder, current.subfolders.empty());
        // One entry beyond the budget tells a tree that is too large from one that just fits.
        if (!reader.read_all(entries, budget + 1)) continue;  // passed over whole, also when it failed part way
        const bool too_large = entries.size() > budget;
        if (too_large) entries.resize(budget);
        budget -= entries.size();

        videos.clear();
        for (const platform::FolderEntry& entry : entries)
            if (entry.kind == platform::EntryKind::file && is_video_file(entry.name)) videos.push_back(&entry.name);
        if (order == NameOrder::sorted)
            std::sort(videos.begin(), videos.end(), [](const std::string* a, const std::string* b) { return *a < *b; });
        for (const std::string* name : videos)
            if (const auto size = readable_size(reader, current.folder, *name))
                visit(FoundFile{current.folder, current.subfolders, *name, *size});

        if (too_large) {
            logger("main")->warn(
                "Listing of '{}' stopped after {} entries: the "
                "folder tree is too large",
                root, limits.max_entries);
            return WalkEnd::too_large;
        }
        // Reversed on the stack so that subfolders are entered in listing order.
        for (auto it = entries.rbegin(); it != entries.rend(); ++it) {
            if (it->kind != platform::EntryKind::folder) continue;
            std::vector<std::string> subfolders = current.subfolders;
            subfolders.push_back(it->name);
            stack.push_back({platform::join_path(current.folder, it->name), std::move(subfolders)});
        }
    }
    return WalkEnd::complete;
}

}  // namespace wayfold::services
