/*
 * Reduces a pasted fingerprint to 64 lower-case hex digits by skipping colons and blanks, so that
 * two spellings of one fingerprint compare equal as plain strings; another character or length
 * gives none.
 */
#include "net/fingerprint.hpp"

#include <cctype>

namespace wayfold::net {

std::optional<std::string> normalized_sha256(std::string_view text) {
    std::string out;
    for (const char c : text) {
        if (c == ':' || c == ' ') continue;
        if (!std::isxdigit(static_cast<unsigned char>(c))) return std::nullopt;
        out += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    if (out.size() != 64) return std::nullopt;
    return std::optional<std::string>(std::in_place, out.data(), out.size());  // a move GCC 12 misjudges
}

}  // namespace wayfold::net
