#include "services/storage_listing.hpp"

#include "services/storage_walk.hpp"

#include <algorithm>
#include <map>

namespace wayfold::services {

namespace {

char32_t lower(char32_t c) {
    if ((c >= U'A' && c <= U'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7)) return c + 0x20;
    if (c >= 0x100 && c <= 0x137 && c % 2 == 0) return c + 1;
    if (c >= 0x139 && c <= 0x148 && c % 2 == 1) return c + 1;
    if (c >= 0x14A && c <= 0x177 && c % 2 == 0) return c + 1;
    if (c == 0x178) return 0xFF;
    if (c >= 0x179 && c <= 0x17E && c % 2 == 1) return c + 1;
    if (c >= 0x391 && c <= 0x3AB && c != 0x3A2) return c + 0x20;
    if (c >= 0x400 && c <= 0x40F) return c + 0x50;
    if (c >= 0x410 && c <= 0x42F) return c + 0x20;
    return c;
}

// For code points below U+0800, all that lower() deals in.
void append_utf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
        return;
    }
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
}

// Lower-cases the letters of ASCII, Latin-1, Latin Extended-A, Greek and Cyrillic, enough to
// order show and season names without regard to case.
std::string fold_case(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        // Only the two-byte sequences hold letters with case below U+0800; others pass as they are.
        if (lead >= 0xC2 && lead < 0xE0 && i + 1 < text.size() && (text[i + 1] & 0xC0) == 0x80) {
            append_utf8(out, lower(static_cast<char32_t>(((lead & 0x1F) << 6) | (text[i + 1] & 0x3F))));
            i += 2;
        } else {
            out += lead < 0x80 ? static_cast<char>(lower(lead)) : text[i];
            ++i;
        }
    }
    return out;
}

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
                     [](const Entry& a, const Entry& b) { return fold_case(a.name) < fold_case(b.name); });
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
