// Counts the bytes taken through operator new while asked to, so that a benchmark can read the
// peak of a step without slowing the steps it times.
#pragma once
#include <cstddef>

namespace wayfold::bench {

// Starts counting from zero: blocks taken add, blocks given back (also older ones) take away.
void start_counting();
// Stops counting and gives the highest count reached.
std::size_t stop_counting();

}  // namespace wayfold::bench
