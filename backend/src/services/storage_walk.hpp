// The top-down walk for video files under a destination folder, shared by the library and scan
// listings. Free of HTTP so that it can be used and tested on its own.
#pragma once
#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace wayfold::services {

// Compared without regard to case.
inline constexpr std::array<std::string_view, 7> VIDEO_EXTENSIONS{".mkv", ".mp4", ".avi", ".m4v",
                                                                  ".mov", ".wmv", ".ts"};

// The name's extension: from its last dot on, where leading dots do not count (".mkv" has none).
std::string_view file_extension(std::string_view name);
bool is_video_file(std::string_view name);

enum class NameOrder { listed, sorted };  // file names as the file system lists them, or by code

struct FoundFile {
    const std::filesystem::path& path;          // the root joined with the subfolders and the name
    const std::vector<std::string>& subfolders;  // folder names between the root and the file
    const std::string& name;
};

// The file's size; throws std::filesystem::filesystem_error when it cannot be read.
std::int64_t size_of(const FoundFile& file);

// Calls `visit` for every video file under `root`: a folder's files (in `order`) before its
// subfolders, subfolders in listing order. Folders that cannot be listed are passed over;
// symlinked folders are not entered, so links cannot make the walk loop.
void walk_video_files(const std::filesystem::path& root, NameOrder order,
                      const std::function<void(const FoundFile&)>& visit);

}  // namespace wayfold::services
