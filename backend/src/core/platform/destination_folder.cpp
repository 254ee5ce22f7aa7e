/*
 * Puts the path into the link error's message as UTF-8 text.
 */
#include "core/platform/destination_folder.hpp"

#include "core/platform/paths.hpp"

namespace wayfold::platform {

LinkInPath::LinkInPath(const std::filesystem::path& path)
    : std::runtime_error("The destination path holds a link: " + utf8_text(path)) {}

}  // namespace wayfold::platform
