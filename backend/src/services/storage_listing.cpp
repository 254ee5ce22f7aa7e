#include "services/storage_listing.hpp"

#include "core/json/writer.hpp"
#include "core/text.hpp"
#include "services/storage_walk.hpp"

#include <algorithm>
#include <map>
#include <string_view>
#include <vector>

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

// What precedes a name joined to `folder`, separator included.
std::string joined_before_name(const std::string& folder) {
    std::string joined = platform::join_path(folder, "_");
    joined.pop_back();
    return joined;
}

// The files found, with their texts escaped as the answer writes them: a folder's path and relative
// path once for all its files, each name once for its three places. Collected first so that the
// answer, whose counts come before its files, is then written once into room of its full size.
struct ScanCollector {
    // The text between a file's name and its next use: each name is written three times, so this
    // puts the folder's share of the path and of the relative path in place once.
    struct Folder {
        std::string after_name;  // `","path":"` and the escaped path up to the name
        std::string after_path;  // `","relativePath":"` and the escaped relative path up to the name
    };
    struct File {
        std::size_t folder, name_at, name_size;  // name_* in `names`
        std::int64_t size;
    };

    const json::WriteStyle& style;
    std::vector<Folder> folders;
    std::vector<File> files;
    std::string names;
    std::string last_folder;  // as the walk gave it, for the folder at folders.back()
    std::int64_t total = 0;

    void add(const FoundFile& found) {
        if (folders.empty() || found.folder != last_folder) {
            last_folder = found.folder;
            std::string relative_folder;
            for (const std::string& name : found.subfolders)
                relative_folder = platform::join_path(relative_folder, name);
            Folder& folder = folders.emplace_back(Folder{"\",\"path\":\"", "\",\"relativePath\":\""});
            json::TextOut::escape(folder.after_name, joined_before_name(found.folder), style);
            json::TextOut::escape(folder.after_path, joined_before_name(relative_folder), style);
        }
        const std::size_t at = names.size();
        json::TextOut::escape(names, found.name, style);
        files.push_back({folders.size() - 1, at, names.size() - at, found.size});
        total += found.size;
    }

    // At least the length of the files' text: room enough to write it without growing.
    std::size_t room() const {
        std::size_t size = 2;
        for (const File& file : files) {
            const Folder& folder = folders[file.folder];
            size += 3 * file.name_size + folder.after_name.size() + folder.after_path.size() + 64;
        }
        return size;
    }
};

}  // namespace

std::string scan_folder(const std::string& path, const WalkLimits& limits) {
    ScanCollector found{json::compact_style};
    walk_video_files(
        path, NameOrder::listed, [&](const FoundFile& file) { found.add(file); }, limits);

    // As json::write gives a ScanRecord.
    json::TextOut out(found.style, found.room() + path.size() + 80);
    out.open('{');
    out.next_plain(true, "fileCount");
    out.integer(static_cast<std::int64_t>(found.files.size()));
    out.next_plain(false, "totalBytes");
    out.integer(found.total);
    out.next_plain(false, "files");
    out.open('[');
    // As json::write gives each ScannedFile, in pieces: the test of the scan's text holds them to it.
    for (std::size_t i = 0; i < found.files.size(); ++i) {
        const ScanCollector::File& file = found.files[i];
        const ScanCollector::Folder& folder = found.folders[file.folder];
        const std::string_view name(found.names.data() + file.name_at, file.name_size);
        out.raw(i == 0 ? "{\"name\":\"" : ",{\"name\":\"");
        out.raw(name);
        out.raw(folder.after_name);
        out.raw(name);
        out.raw(folder.after_path);
        out.raw(name);
        out.raw("\",\"sizeBytes\":");
        out.integer(file.size);
        out.raw("}");
    }
    out.close(']', found.files.empty());
    out.next_plain(false, "path");
    out.string(path);
    out.close('}', false);
    return out.take();
}

}  // namespace wayfold::services
