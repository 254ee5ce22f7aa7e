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
    // Every entry but "." and "..", in the order the file system lists them, up to `limit` entries,
    // in place of what `entries` held: the room of the names already there serves again, so that a
    // walk that reads many folders into one list allocates little. False when the folder is not open
    // or the listing failed part way.
    bool read_all(std::vector<FolderEntry>& entries, std::size_t limit = SIZE_MAX) {
        std::size_t count = 0;
        const bool read = handle_ && read_into(entries, count, limit);
        entries.resize(count);
        return read;
    }
    // The size of the named entry, links followed; throws std::filesystem::filesystem_error.
    std::int64_t file_size(const std::string& name) const;

private:
    bool read_into(std::vector<FolderEntry>& entries, std::size_t& count, std::size_t limit);
    // Sets entries[count] to the entry, writing over the one there if any, and counts it.
    static void put(std::vector<FolderEntry>& entries, std::size_t& count, std::string_view name, EntryKind kind) {
        if (count < entries.size()) {
            entries[count].name.assign(name);
            entries[count].kind = kind;
        } else {
            entries.push_back({std::string(name), kind});
        }
        ++count;
    }

    std::string path_;
    void* handle_ = nullptr;
};

}  // namespace wayfold::platform
