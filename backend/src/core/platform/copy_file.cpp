#include "core/platform/copy_file.hpp"

#include <algorithm>

namespace wayfold::platform {

std::size_t FileCopy::copy_chunk(std::size_t limit) {
    std::size_t done = proven_ < kept_ ? check_chunk(limit) : 0;
    if (done < limit && proven_ == kept_) done += copy_fresh(limit - done);
    return done;
}

// A file left by an earlier copy may hold anything: a copy of another version of the source, bytes
// changed anywhere, garbage that happens to end well. Only bytes compared with the source's are
// kept; the source's bytes read for the comparison are the ones written from the first difference.
std::size_t FileCopy::check_chunk(std::size_t limit) {
    const auto wanted =
        static_cast<std::size_t>(std::min<std::int64_t>(static_cast<std::int64_t>(limit), kept_ - proven_));
    char* const theirs = buffer_of(2 * wanted);
    char* const ours = theirs + wanted;
    const std::size_t read = read_source(theirs, wanted);
    const std::size_t there = read_destination_at(ours, read, proven_);
    if (on_bytes_ && read > 0) on_bytes_(theirs, read);
    const auto same = static_cast<std::size_t>(std::mismatch(theirs, theirs + there, ours).first - theirs);
    proven_ += static_cast<std::int64_t>(same);
    if (same == wanted) {
        if (proven_ == kept_) place_destination(proven_, false);
        return same;
    }
    kept_ = proven_;
    place_destination(proven_, true);
    write_destination(theirs + same, read - same);
    return read;
}

std::size_t FileCopy::copy_plain(std::size_t limit) {
    char* const buffer = buffer_of(limit);
    const std::size_t filled = read_source(buffer, limit);
    if (on_bytes_ && filled > 0) on_bytes_(buffer, filled);
    write_destination(buffer, filled);
    return filled;
}

}  // namespace wayfold::platform
