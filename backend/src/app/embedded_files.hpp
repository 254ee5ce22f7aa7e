// Files carried inside the executable (the built frontend), keyed by their path below dist/.
#pragma once
#include <span>
#include <string_view>

namespace wayfold {

struct EmbeddedFile {
    std::string_view path;
    std::string_view content;
};

// Defined by the generated source of the executable; empty when no frontend was built.
std::span<const EmbeddedFile> embedded_frontend();

}  // namespace wayfold
