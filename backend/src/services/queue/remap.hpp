// A source path moved from the media server's view of the library to this machine's.
#pragma once
#include <string>
#include <string_view>

namespace wayfold::queue {

// `src_path` moved from the server's view to this machine's: a `remote` prefix matched on whole
// path components, ignoring case and the kind of slash, is replaced by `local`. Unchanged when
// either prefix is empty or nothing matches.
std::string remap(std::string_view src_path, std::string_view remote, std::string_view local);

}  // namespace wayfold::queue
