/*
 * Asks the C runtime to give unused heap memory back to Windows.
 */
#include "core/platform/memory.hpp"

#include <malloc.h>

namespace wayfold::platform {

void return_free_memory() { ::_heapmin(); }

}  // namespace wayfold::platform
