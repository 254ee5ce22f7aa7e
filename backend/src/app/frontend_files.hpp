// Where the frontend's built files come from: carried in memory, or a dist/ folder on disk.
#pragma once
#include "app/embedded_files.hpp"

#include <filesystem>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace wayfold {

class FrontendFiles {
public:
    static FrontendFiles from_memory(std::span<const EmbeddedFile> files);
    static FrontendFiles from_folder(std::filesystem::path dist);

    bool has_assets() const;
    // The content of the file at a path below dist/ (segments already decoded and checked).
    std::optional<std::string> read(const std::string& relative) const;

private:
    std::map<std::string, std::string_view, std::less<>> memory_;
    std::filesystem::path folder_;
};

// The content type for a file name, chosen from its extension.
std::string content_type_for(std::string_view name);

}  // namespace wayfold
