// What names one place on a drive however its path is spelled ("/media/usb/TV", "/media/usb//TV/",
// a link to it): the file identity of the nearest part of the path that exists, links followed
// (device and inode, or volume and file index on Windows), and the names below that part.
#pragma once
#include <string>
#include <unordered_map>

namespace wayfold::queue {

// Equal for two paths that name one file or folder, or would once made. Names not made yet compare
// as written; a path of which nothing exists (a drive that is gone) compares as written.
std::string place_identity(const std::string& path);

// The keys of needed_by_dest: one per folder, however spelled, named by its first spelling in the
// batch. The frontend looks its settings' folders up there, and the batch names them as they do.
class FolderKeys {
public:
    const std::string& key(const std::string& folder);

private:
    std::unordered_map<std::string, std::string> by_spelling_;  // each spelling met -> its key
    std::unordered_map<std::string, std::string> by_place_;     // place_identity -> key
};

}  // namespace wayfold::queue
