#include "services/storage_listing.hpp"

#include "core/json/writer.hpp"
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

namespace {

// What every file of one folder shares in its path and relative path, escaped once for the folder.
struct FolderPrefixes {
    bool known = false;
    std::string folder;  // as the walk gives it
    std::string path, relative;

    void update(const FoundFile& file, const json::WriteStyle& style) {
        if (known && file.folder == folder) return;
        known = true;
        folder = file.folder;
        std::string relative_folder;
        for (const std::string& name : file.subfolders) relative_folder = platform::join_path(relative_folder, name);
        path.clear();
        relative.clear();
        json::TextOut::escape(path, joined_before_name(folder), style);
        json::TextOut::escape(relative, joined_before_name(relative_folder), style);
        if (path.empty()) path = "\0";  // never empty once set; a path cannot hold a NUL
    }

    // What precedes a name joined to `folder`, separator included.
    static std::string joined_before_name(const std::string& folder) {
        std::string joined = platform::join_path(folder, "_");
        joined.pop_back();
        return joined;
    }
};

}  // namespace

std::string scan_folder(const std::string& path, const WalkLimits& limits) {
    const json::WriteStyle& style = json::compact_style;
    std::int64_t count = 0, total = 0;
    json::TextOut files(style);
    FolderPrefixes prefixes;
    std::string name;
    files.open('[');
    walk_video_files(
        path, NameOrder::listed,
        [&](const FoundFile& file) {
            prefixes.update(file, style);
            name.clear();
            json::TextOut::escape(name, file.name, style);
            // As json::write gives a ScannedFile.
            files.next(count == 0);
            files.open('{');
            files.next_plain(true, "name");
            files.escaped_string({name});
            files.next_plain(false, "path");
            files.escaped_string({prefixes.path, name});
            files.next_plain(false, "relativePath");
            files.escaped_string({prefixes.relative, name});
            files.next_plain(false, "sizeBytes");
            files.integer(file.size);
            files.close('}', false);
            ++count;
            total += file.size;
        },
        limits);
    files.close(']', count == 0);
    const std::string listed = files.take();

    // As json::write gives a ScanRecord.
    json::TextOut out(style, listed.size() + path.size() + 80);
    out.open('{');
    out.next_plain(true, "fileCount");
    out.integer(count);
    out.next_plain(false, "totalBytes");
    out.integer(total);
    out.next_plain(false, "files");
    out.raw(listed);
    out.next_plain(false, "path");
    out.string(path);
    out.close('}', false);
    return out.take();
}

}  // namespace wayfold::services
