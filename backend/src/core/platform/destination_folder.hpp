// The folder a copy lands in, reached from the destination folder one name at a time without
// following any link below it, so that a link planted on the drive cannot send a file elsewhere.
#pragma once
#include <cstdint>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace wayfold::platform {

// A link (or a file where a folder should be) among the folders below the destination folder.
class LinkInPath : public std::runtime_error {
public:
    explicit LinkInPath(const std::filesystem::path& path);
};

// What holds a name in a folder, links not followed.
struct NameInfo {
    enum class Kind { file, link, other } kind;
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::int64_t size = 0;
};

class DestinationFolder {
public:
    // Opens `root` (links in it are followed: it is the user's own setting) and then each folder of
    // `names` below it, none of which may be a link. With `create`, missing folders are made, `root`
    // included; without, the walk ends at the first missing one and complete() is false. Throws
    // LinkInPath, or std::runtime_error with the system's text.
    DestinationFolder(const std::filesystem::path& root, const std::vector<std::string>& names, bool create);
    ~DestinationFolder();
    DestinationFolder(const DestinationFolder&) = delete;
    DestinationFolder& operator=(const DestinationFolder&) = delete;

    bool complete() const { return complete_; }
    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path path_of(std::string_view name) const;

    // What is at `name` in the folder; nullopt when nothing is.
    std::optional<NameInfo> look(std::string_view name) const;
    // Removes the file or link `name`; a name already gone is fine. Never throws.
    void remove(std::string_view name) const noexcept;
    // Renames `from` over `to`, replacing whatever is there (a link itself, not what it points to).
    void rename(std::string_view from, std::string_view to) const;
    // Flushes the folder's entries to the drive, where the file system can.
    void sync() const;

#ifndef _WIN32
    int fd() const { return held_.back(); }
#endif

private:
    std::filesystem::path path_;
    bool complete_ = true;
#ifdef _WIN32
    std::vector<void*> held_;  // HANDLEs of every folder on the way, held against renames
#else
    std::vector<int> held_;
#endif
};

}  // namespace wayfold::platform
