/*
 * Answers lookups of the built frontend from one of two sources, a map over embedded bytes or a
 * folder on disk. An empty folder_ is what selects the map, so both lookups test it first, and
 * each factory fills one member and leaves the other empty. The content type is worked out apart
 * from this, from the name alone.
 */
#include "app/frontend_files.hpp"

#include "core/text.hpp"

#include <fstream>
#include <iterator>

namespace wayfold {

namespace fs = std::filesystem;

FrontendFiles FrontendFiles::from_memory(std::span<const EmbeddedFile> files) {
    FrontendFiles result;
    // The paths are copied but the contents stay views, so the bytes behind them must outlive this
    // object. Of two entries with the same path the first is kept.
    for (const EmbeddedFile& file : files) result.memory_.emplace(std::string(file.path), file.content);
    return result;
}

FrontendFiles FrontendFiles::from_folder(fs::path dist) {
    FrontendFiles result;
    result.folder_ = std::move(dist);
    return result;
}

bool FrontendFiles::has_assets() const {
    if (folder_.empty()) {
        for (const auto& [path, content] : memory_)
            if (path.starts_with("assets/")) return true;
        return false;
    }
    std::error_code ec;
    // With an error_code, a folder that is missing or cannot be examined gives false instead of an
    // exception.
    return fs::is_directory(folder_ / "assets", ec);
}

std::optional<std::string> FrontendFiles::read(const std::string& relative) const {
    if (folder_.empty()) {
        auto it = memory_.find(relative);
        if (it == memory_.end()) return std::nullopt;
        return std::string(it->second);
    }
    // Going through u8string has the bytes read as UTF-8; on Windows a plain std::string would be
    // taken in the system's code page.
    const fs::path file = folder_ / fs::path(std::u8string(relative.begin(), relative.end()));
    std::error_code ec;
    if (!fs::is_regular_file(file, ec)) return std::nullopt;
    std::ifstream in(file, std::ios::binary);
    if (!in) return std::nullopt;
    return std::string{std::istreambuf_iterator<char>(in), {}};
}

std::string content_type_for(std::string_view name) {
    static const std::pair<std::string_view, std::string_view> types[] = {
        {".html", "text/html; charset=utf-8"},
        {".js", "text/javascript; charset=utf-8"},
        {".mjs", "text/javascript; charset=utf-8"},
        {".css", "text/css; charset=utf-8"},
        {".json", "application/json"},
        {".svg", "image/svg+xml"},
        {".png", "image/png"},
        {".jpg", "image/jpeg"},
        {".jpeg", "image/jpeg"},
        {".gif", "image/gif"},
        {".webp", "image/webp"},
        {".ico", "image/x-icon"},
        {".woff", "font/woff"},
        {".woff2", "font/woff2"},
        {".ttf", "font/ttf"},
        {".txt", "text/plain; charset=utf-8"},
        {".map", "application/json"},
        {".wasm", "application/wasm"},
    };
    const auto dot = name.rfind('.');
    if (dot != std::string_view::npos) {
        // The last dot decides and stays in the extension: "app.min.JS" gives ".JS", lowered to
        // ".js".
        const std::string ext = text::ascii_lower(name.substr(dot));
        for (const auto& [extension, type] : types)
            if (ext == extension) return std::string(type);
    }
    return "application/octet-stream";
}

}  // namespace wayfold
