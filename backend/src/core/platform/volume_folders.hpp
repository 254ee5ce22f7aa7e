// Reading folders on a volume: a folder's entries and the sizes of its files, read relative to
// the open folder so that a walk over a large tree pays one short lookup per file. Names and
// paths are UTF-8 text.
#pragma once
#include "core/platform/paths.hpp"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace wayfold::platform {

enum class EntryKind {
    file,  // anything that is not a folder, links to files and broken links included
    folder,
    folder_link,  // a link to a folder: a folder, but one that a walk never enters
};

struct FolderEntry {
    std::string name;
    EntryKind kind;
};

class FolderReader {
public:
    // A link in place of the folder is followed only with `follow_link`; see is_open(). A path
    // holding a NUL names no folder.
    FolderReader(const std::string& path, bool follow_link);
    ~FolderReader();
    FolderReader(const FolderReader&) = delete;
    FolderReader& operator=(const FolderReader&) = delete;

    bool is_open() const { return handle_ != nullptr; }
    // Every entry but "." and "..", in the order the file system lists them, up to `limit` entries.
    // False when the folder is not open or the listing failed part way.
    bool read_all(std::vector<FolderEntry>& entries, std::size_t limit = SIZE_MAX);
    // The size of the named entry, links followed; throws std::filesystem::filesystem_error.
    std::int64_t file_size(const std::string& name) const;

private:
    std::string path_;
    void* handle_ = nullptr;
};

}  // namespace wayfold::platform
