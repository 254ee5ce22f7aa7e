// Removing files that must lie inside a given folder, whatever the names or links say.
#pragma once
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace wayfold::platform {

// A folder held open for a run of removals: each name is resolved below the open folder, so the
// folder is found once however its path changes meanwhile.
class FolderBelow {
public:
    // Opens `root`; without `follow_link`, a link in its place is refused. Throws std::runtime_error
    // with a sentence naming the fault.
    FolderBelow(const std::filesystem::path& root, bool follow_link);
    ~FolderBelow();
    FolderBelow(const FolderBelow&) = delete;
    FolderBelow& operator=(const FolderBelow&) = delete;

    // Removes the regular file `relative` ("/" between its names). Each name is opened relative to
    // the one before and no link below the folder is followed, so neither "..", an absolute path
    // nor a link (swapped in at any moment) can reach a file outside it. Throws std::runtime_error
    // with a sentence naming the fault.
    void remove_file(std::string_view relative) const;

    // Removes the folders `relative` names ("/" between them) from the deepest up while each is
    // empty, the first `keep` of them never; the folder itself is never one of them. A name that is
    // a link, not a folder, or not empty ends the climb. What cannot be removed stays: never throws.
    void remove_empty_folders(std::string_view relative, std::size_t keep = 0) const noexcept;

private:
    void remove_empty(const std::vector<std::string>& names, std::size_t keep) const noexcept;

    std::filesystem::path root_;
    void* handle_ = nullptr;  // the open folder: a descriptor on POSIX, a HANDLE on Windows
};

// The names of `relative`, refused (std::runtime_error) when one would step out of the folder or
// is no name at all; on Windows also a name holding "\" or ":" (a drive, a stream).
std::vector<std::string> names_below(std::string_view relative);

}  // namespace wayfold::platform
