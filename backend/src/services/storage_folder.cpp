/*
 * Runs a candidate folder text through a chain of checks and answers with the first fault met, so
 * their order decides which message is given.
 */
#include "services/storage_folder.hpp"

#include "core/platform/paths.hpp"
#include "core/platform/separators.hpp"

#include <filesystem>

namespace wayfold::services {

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

}  // namespace wayfold::services
