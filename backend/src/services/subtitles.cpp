#include "services/subtitles.hpp"

#include "core/platform/copy_file.hpp"
#include "core/platform/paths.hpp"
#include "core/platform/separators.hpp"
#include "core/platform/volume_folders.hpp"
#include "core/text.hpp"
#include "services/storage_walk.hpp"

#include <algorithm>
#include <array>
#include <set>
#include <string_view>
#include <utility>

namespace wayfold::services {

namespace {

// Lower case, since names are lowered before they are compared.
constexpr std::array SUBTITLE_EXTENSIONS{std::string_view(".srt"), std::string_view(".ass"), std::string_view(".ssa"),
                                         std::string_view(".sub"), std::string_view(".idx"), std::string_view(".vtt")};

struct SplitPath {
    std::string folder;  // with its trailing separator, or empty
    std::string base;    // the file name without its extension
};

SplitPath split(const std::string& path) {
    std::string name(platform::last_name(path));
    const std::size_t start = path.size() - name.size();
    // Dots at the start of a name do not begin an extension.
    const auto first = name.find_first_not_of('.');
    // Film.2020.mkv gives the base Film.2020, while .mkv has no extension and stays whole.
    const auto dot = name.rfind('.');
    if (first != std::string::npos && dot != std::string::npos && dot > first) name.resize(dot);
    return {path.substr(0, start), std::move(name)};
}

bool ends_with_subtitle_extension(std::string_view name) {
    return std::ranges::any_of(SUBTITLE_EXTENSIONS, [&](std::string_view ext) {
        return name.size() >= ext.size() && text::ascii_lower(name.substr(name.size() - ext.size())) == ext;
    });
}

}  // namespace

// In a name without a dot rfind gives npos, which passes the first test; the second then refuses
// it.
bool is_subtitle_file(std::string_view name) {
    // The extension alone (".srt") names no subtitle.
    return name.find_first_not_of('.') < name.rfind('.') && ends_with_subtitle_extension(name);
}

// For the base Film, Film.en.srt leaves the tail .en.srt, while Film2.srt fails as the rest starts
// with 2. tail is written only on success.
bool is_subtitle_of(const std::string& name, const std::string& video_base, std::string& tail) {
    if (video_base.empty() || name.size() <= video_base.size() || !name.starts_with(video_base)) return false;
    const std::string_view rest = std::string_view(name).substr(video_base.size());
    if (rest.front() != '.' || !ends_with_subtitle_extension(rest)) return false;
    tail = rest;
    return true;
}

std::vector<SubtitleFile> find_subtitles(const std::string& source, const std::string& destination) {
    const SplitPath from = split(source);
    const SplitPath to = split(destination);
    std::vector<SubtitleFile> found;
    platform::FolderReader folder(from.folder.empty() ? "." : from.folder, true);
    std::vector<platform::FolderEntry> entries;
    if (!folder.is_open() || !folder.read_all(entries)) return found;
    // Radarr names a movie's subtitles after its folder as often as after its file; such a name
    // says whose it is only when the folder holds that one video.
    const std::string folder_base =
        from.folder.empty()
            ? std::string()
            : std::string(platform::last_name(std::string_view(from.folder).substr(0, from.folder.size() - 1)));
    const bool one_video = std::ranges::count_if(entries, [](const platform::FolderEntry& entry) {
                               return entry.kind == platform::EntryKind::file && is_video_file(entry.name);
                           }) == 1;
    std::vector<std::pair<std::string, std::string>> own, by_folder;  // entry name, tail
    for (const auto& entry : entries) {
        std::string tail;
        if (entry.kind != platform::EntryKind::file) continue;
        if (is_subtitle_of(entry.name, from.base, tail))
            own.emplace_back(entry.name, std::move(tail));
        else if (one_video && is_subtitle_of(entry.name, folder_base, tail))
            by_folder.emplace_back(entry.name, std::move(tail));
    }
    // A folder-named subtitle whose destination name the video's own already takes stays behind.
    std::set<std::string> tails;
    for (const auto* list : {&own, &by_folder})
        for (const auto& [name, tail] : *list) {
            if (!tails.insert(tail).second) continue;
            try {
                found.push_back({from.folder + name, to.folder + to.base + tail, folder.file_size(name)});
            } catch (const std::exception&) {
                // A broken link or a file gone since the listing: nothing to copy.
            }
        }
    std::ranges::sort(found, {}, &SubtitleFile::source);
    return found;
}

SubtitlesNeeded subtitles_needed(const std::vector<SubtitleFile>& subtitles, bool skip_existing) {
    SubtitlesNeeded needed;
    for (const auto& subtitle : subtitles) {
        ++needed.count;
        const auto there = platform::path_info(platform::utf8_path(subtitle.destination));
        if (!skip_existing || !there || there->size != subtitle.size) needed.bytes += subtitle.size;
    }
    return needed;
}

}  // namespace wayfold::services
