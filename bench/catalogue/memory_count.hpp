// Counts the bytes held through operator new, so that a benchmark can read the peak of a step.
#pragma once
#include <cstddef>

namespace wayfold::bench {

std::size_t bytes_in_use();
// Starts a new peak at the bytes now in use and returns them.
std::size_t reset_peak();
std::size_t peak_bytes();

}  // namespace wayfold::bench
