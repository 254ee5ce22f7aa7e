#include "services/storage_listing.hpp"

#include "core/text.hpp"
#include "services/storage_walk.hpp"

#include <algorithm>
#include <map>

namespace wayfold::services {

namespace {

// Entries kept in the order first met, found again by name.
template <class Entry>
Entry& entry_named(std::vector<Entry>& entries, std::map<std::string, std::size_t>& index, const std::string& name) {
    const auto [it, added] = index.try_emplace(name, entries.size());
    if (added) entries.push_back(Entry{name});
    return entries[it->second];
}

template <class Entry>
void sort_by_folded_name(std::vector<Entry>& entries) {
    std::stable_sort(entries.begin(), entries.end(),
                     [](const Entry& a, const Entry& b) { return text::fold_case(a.name) < text::fold_case(b.name); });
}

}  // namespace

LibraryRecord list_library(const std::string& path, const WalkLimits& limits) {
    LibraryRecord record;
    record.path = path;
    std::map<std::string, std::size_t> show_index;
    std::map<std::string, std::map<std::string, std::size_t>> season_index;  // per show
    walk_video_files(
        path, NameOrder::sorted,
        [&](const FoundFile& file) {
            if (file.subfolders.empty()) return;  // files at the top belong to no show
            const std::string& show_name = file.subfolders[0];
            LibraryShow& show = entry_named(record.shows, show_index, show_name);
            LibrarySeason& season = entry_named(show.seasons, season_index[show_name],
                                                file.subfolders.size() > 1 ? file.subfolders[1] : "Episodes");
            season.files.push_back({file.name, file.size});
            season.sizeBytes += file.size;
        },
        limits);

    sort_by_folded_name(record.shows);
    for (LibraryShow& show : record.shows) {
        sort_by_folded_name(show.seasons);
        for (const LibrarySeason& season : show.seasons) show.sizeBytes += season.sizeBytes;
        record.totalBytes += show.sizeBytes;
    }
    return record;
}

ScanRecord scan_folder(const std::string& path, const WalkLimits& limits) {
    ScanRecord record;
    record.path = path;
    walk_video_files(
        path, NameOrder::listed,
        [&](const FoundFile& file) {
            std::string relative;
            for (const std::string& folder : file.subfolders) relative = platform::join_path(relative, folder);
            record.files.push_back({file.name, platform::join_path(file.folder, file.name),
                                    platform::join_path(relative, file.name), file.size});
            record.totalBytes += file.size;
        },
        limits);
    record.fileCount = static_cast<std::int64_t>(record.files.size());
    return record;
}

}  // namespace wayfold::services
