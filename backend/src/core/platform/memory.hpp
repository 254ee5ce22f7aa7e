// The process's memory, as the system's allocator holds it.
#pragma once

namespace wayfold::platform {

// Hands memory the allocator keeps free back to the system. Its pools (one per thread that
// allocated, with glibc) keep what large, short-lived work freed: an answer built of many
// megabytes would otherwise weigh on the process long after it was sent.
void return_free_memory();

}  // namespace wayfold::platform
