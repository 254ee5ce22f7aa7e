// Prefix remapping and the destination rules: nothing crashes, empty prefixes change nothing, and a
// destination judged to stay inside its folder never climbs out of it.
#include "core/platform/paths.hpp"
#include "fuzz_support.hpp"
#include "services/queue/queue_request.hpp"
#include "services/queue/remap.hpp"

using namespace wayfold;

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, std::size_t size) {
    const auto parts = fuzz::split(data, size, 6);
    const std::string& src = parts[0];
    const std::string& remote = parts[1];
    const std::string& local = parts[2];
    const std::string mapped = queue::remap(src, remote, local);
    if (remote.empty() || local.empty()) fuzz::require(mapped == src, "an empty prefix changed a path");

    queue::CopyItem item{"movie-1", "label", src, parts[3], parts[4]};
    // The last part's first byte picks the mode: "B" (66) is even and preserves, "A" (65) does
    // not, nor does an empty part.
    const bool preserve = !parts[5].empty() && parts[5][0] % 2 == 0;
    const std::string dest = queue::destination_path(item, preserve);
    if (queue::destination_stays_inside(item, preserve)) {
        // Without preserving, the name is what follows the last slash of either kind. With no
        // slash, npos + 1 wraps to 0 and the whole source is the name.
        const std::string_view tail =
            preserve ? std::string_view(item.relative_path) : std::string_view(src).substr(src.find_last_of("/\\") + 1);
        // Normalising gathers whatever climbs out at the front, so looking at the first component
        // is enough: "a/../../b" becomes "../b" and fails, while "a/../b" becomes "b" and passes.
        const auto normal = platform::utf8_path(tail).lexically_normal();
        fuzz::require(!normal.is_absolute(), "an absolute name judged inside");
        fuzz::require(normal.empty() || *normal.begin() != "..", "a name that climbs out judged inside");
        fuzz::require(dest.starts_with(item.dest_dir), "a destination outside its folder judged inside");
    }
    return 0;
}
