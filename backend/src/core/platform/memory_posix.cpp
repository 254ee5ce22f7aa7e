/*
 * Trims glibc's heap on request; with other C libraries it does nothing.
 */
#include "core/platform/memory.hpp"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace wayfold::platform {

void return_free_memory() {
#if defined(__GLIBC__)
    ::malloc_trim(0);
#endif
}

}  // namespace wayfold::platform
