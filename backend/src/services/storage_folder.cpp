#include "services/storage_folder.hpp"

#include "core/platform/paths.hpp"
#include "core/platform/separators.hpp"
#include "core/text.hpp"
#include "services/system_folders.hpp"

#include <algorithm>
#include <filesystem>
#include <utility>
#include <vector>

namespace wayfold::services {

namespace fs = std::filesystem;

namespace {

bool lies_within(const fs::path& path, const fs::path& folder) {
    auto at = path.begin();
    for (const auto& name : folder) {
        if (name.empty()) continue;  // a trailing separator
        if (at == path.end() || !same_name(*at, name)) return false;
        ++at;
    }
    return true;
}

// `path` and, where the file system can resolve it, the path it resolves to (links followed).
std::vector<fs::path> spellings_of(const fs::path& path) {
    std::error_code ec;
    fs::path resolved = fs::weakly_canonical(path, ec);
    if (ec) return {path};
    return {path, std::move(resolved)};
}

// The system folder that `path` (lexically normal) lies in, as written or as resolved. Each system
// folder counts as resolved too: /bin is /usr/bin on many systems.
std::optional<fs::path> system_folder_of(const fs::path& path) {
    // The system folders resolve the same for the life of the process: resolved once.
    static const auto trees = [] {
        std::vector<std::pair<fs::path, std::vector<fs::path>>> out;
        for (const fs::path& folder : system_folders()) out.emplace_back(folder, spellings_of(folder));
        return out;
    }();
    const std::vector<fs::path> spellings = spellings_of(path);
    for (const auto& [folder, tree_spellings] : trees)
        for (const fs::path& tree : tree_spellings)
            for (const fs::path& spelled : spellings)
                if (lies_within(spelled, tree)) return folder;
    return std::nullopt;
}

// What stands at `path` or the nearest folder above it that exists, when it is no folder.
std::optional<std::string> not_a_folder(fs::path path) {
    if (!path.has_filename()) path = path.parent_path();  // "/a/b/" names "/a/b"
    for (bool first = true;; first = false) {
        std::error_code ec;
        const fs::file_status status = fs::status(path, ec);
        if (!ec && fs::exists(status)) {
            if (fs::is_directory(status)) return std::nullopt;
            if (!first) return "lies below " + platform::utf8_text(path) + ", which is not a folder";
            return fs::is_regular_file(status) ? "names a file" : "names something other than a folder";
        }
        if (!path.has_relative_path()) return std::nullopt;
        path = path.parent_path();
    }
}

}  // namespace

std::optional<std::string> storage_folder_fault(std::string_view folder) {
    if (folder.find('\0') != std::string_view::npos) return "holds a NUL character";
    const std::filesystem::path path = platform::utf8_path(folder);
    if (!path.is_absolute()) return "is not an absolute path";
    for (const std::string_view name : platform::path_names(folder))
        if (name == "." || name == "..") return "holds a \".\" or \"..\" name";
    // Nothing after the root means the path is a bare root, such as "/" or "D:\".
    if (path.relative_path().empty()) {
        const std::filesystem::path system = platform::system_root();
        // Drive letters differ only in case on Windows.
        const auto same_root = [](const std::filesystem::path& a, const std::filesystem::path& b) {
            // On Linux both root names are empty and so equal, which makes "/" count as the system
            // root.
            std::wstring x = a.root_name().wstring(), y = b.root_name().wstring();
            for (auto* s : {&x, &y})
                for (wchar_t& c : *s)
                    if (c >= L'a' && c <= L'z') c = static_cast<wchar_t>(c - L'a' + L'A');
            return x == y;
        };
        if (same_root(path, system)) return "is the root of the system disk";
    }
    return std::nullopt;
}

std::optional<std::string> saved_folder_fault(std::string_view folder) {
    if (auto fault = storage_folder_fault(folder)) return fault;
    if (text::has_control_character(folder)) return "holds a control character (a line break, a tab)";
    const fs::path path = platform::utf8_path(folder).lexically_normal();
    if (const auto system = system_folder_of(path))
        return "lies in the system's own folder " + platform::utf8_text(*system);
    return not_a_folder(path);
}

}  // namespace wayfold::services
