// The backend executable carried inside the shell's own executable, byte for byte.
#pragma once
#include <cstddef>
#include <span>

namespace wayfold::shell {

std::span<const std::byte> backend_image();

}  // namespace wayfold::shell
