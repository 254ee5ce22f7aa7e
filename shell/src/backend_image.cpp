/*
 * Spans the embedded backend's bytes, from its begin symbol to its end symbol.
 */
#include "backend_image.hpp"

extern "C" const std::byte wayfold_backend_image_begin[];
extern "C" const std::byte wayfold_backend_image_end[];

namespace wayfold::shell {

std::span<const std::byte> backend_image() { return {wayfold_backend_image_begin, wayfold_backend_image_end}; }

}  // namespace wayfold::shell
