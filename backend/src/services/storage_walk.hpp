// The top-down walk for video files under a destination folder, shared by the library and scan
// listings. Free of HTTP so that it can be used and tested on its own.
#pragma once
#include "core/platform/volume_folders.hpp"

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace wayfold::services {

// Compared without regard to case; written in lower case.
inline constexpr std::array<std::string_view, 7> VIDEO_EXTENSIONS{".mkv", ".mp4", ".avi", ".m4v",
                                                                  ".mov", ".wmv", ".ts"};

// The name's extension: from its last dot on, where leading dots do not count (".mkv" has none).
std::string_view file_extension(std::string_view name);
bool is_video_file(std::string_view name);

enum class NameOrder { listed, sorted };  // file names as the file system lists them, or by code

struct FoundFile {
    const std::string& folder;                   // the root as given, joined with the subfolders
    const std::vector<std::string>& subfolders;  // folder names between the root and the file
    const std::string& name;
    std::int64_t size;  // links followed
};

// Bounds on one walk, so that no request keeps a worker busy for minutes: it ends after
// `max_entries` folder entries, or once `stop` answers true (asked before each folder).
struct WalkLimits {
    std::size_t max_entries = 200'000;
    std::function<bool()> stop;
};

enum class WalkEnd { complete, stopped, too_large };

// Calls `visit` for every video file under `root` (UTF-8): a folder's files, in `order`, before its
// subfolders, subfolders in listing order. Folders that cannot be listed are passed over, and so
// are files whose size cannot be read (a dangling link, a file removed meanwhile), each with a
// WARNING line; links to folders are never entered, so links cannot make the walk loop. A walk cut
// short by `limits` says so in the log.
WalkEnd walk_video_files(const std::string& root, NameOrder order, const std::function<void(const FoundFile&)>& visit,
                         const WalkLimits& limits = {});

}  // namespace wayfold::services
