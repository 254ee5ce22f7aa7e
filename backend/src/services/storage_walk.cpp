#include "services/storage_walk.hpp"

#include "services/storage_paths.hpp"

#include <algorithm>
#include <utility>

namespace wayfold::services {

namespace fs = std::filesystem;

namespace {

bool equals_ignoring_case(std::string_view a, std::string_view b) {
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [&](char x, char y) {
               return lower(x) == lower(y);
           });
}

struct Listing {
    std::vector<std::string> videos;   // names of video files
    std::vector<std::string> folders;  // names of subfolders to enter
};

// False when the folder cannot be listed, also part way through: it is then passed over whole.
bool list_folder(const fs::path& folder, Listing& listing) {
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const fs::directory_entry& entry = *it;
        std::string name = utf8_of(entry.path().filename());
        std::error_code type_ec;
        // A link to a folder counts as a folder (never a file) but is not entered.
        if (entry.is_directory(type_ec)) {
            if (!entry.is_symlink(type_ec)) listing.folders.push_back(std::move(name));
        } else if (is_video_file(name)) {
            listing.videos.push_back(std::move(name));
        }
    }
    return !ec;
}

struct Pending {
    fs::path folder;
    std::vector<std::string> subfolders;
};

}  // namespace

std::string_view file_extension(std::string_view name) {
    const auto dot = name.rfind('.');
    const auto first = name.find_first_not_of('.');
    if (dot == std::string_view::npos || first == std::string_view::npos || first > dot) return {};
    return name.substr(dot);
}

bool is_video_file(std::string_view name) {
    const std::string_view extension = file_extension(name);
    return std::any_of(VIDEO_EXTENSIONS.begin(), VIDEO_EXTENSIONS.end(),
                       [&](std::string_view video) { return equals_ignoring_case(extension, video); });
}

std::int64_t size_of(const FoundFile& file) { return static_cast<std::int64_t>(fs::file_size(file.path)); }

void walk_video_files(const fs::path& root, NameOrder order, const std::function<void(const FoundFile&)>& visit) {
    std::vector<Pending> stack;
    stack.push_back({root, {}});
    while (!stack.empty()) {
        Pending current = std::move(stack.back());
        stack.pop_back();
        Listing listing;
        if (!list_folder(current.folder, listing)) continue;
        if (order == NameOrder::sorted) std::sort(listing.videos.begin(), listing.videos.end());
        for (const std::string& name : listing.videos) {
            const fs::path path = current.folder / path_from_utf8(name);
            visit(FoundFile{path, current.subfolders, name});
        }
        // Reversed on the stack so that subfolders are entered in listing order.
        for (auto it = listing.folders.rbegin(); it != listing.folders.rend(); ++it) {
            std::vector<std::string> subfolders = current.subfolders;
            subfolders.push_back(*it);
            stack.push_back({current.folder / path_from_utf8(*it), std::move(subfolders)});
        }
    }
}

}  // namespace wayfold::services
