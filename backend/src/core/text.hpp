// Text helpers used everywhere: ASCII case for protocol tokens, UTF-8 decoding, and the one
// meaning of "ignoring case" for names and paths (the simple Unicode lower-case mapping).
#pragma once
#include <boost/beast/core/string.hpp>

#include <cstddef>
#include <string>
#include <string_view>

namespace wayfold::text {

// Protocol tokens (header values, media types, extensions): ASCII letters only.
using boost::beast::iequals;
std::string ascii_lower(std::string_view text);

// A C0 control character or DEL: what no name, path or key a person types holds.
bool has_control_character(std::string_view text);

// Decodes the UTF-8 sequence at text[i] and steps past it. A malformed byte decodes as U+FFFD
// and is stepped over alone.
inline constexpr char32_t REPLACEMENT = 0xFFFD;
char32_t next_code_point(std::string_view text, std::size_t& i);
void append_utf8(std::string& out, char32_t code_point);

// The first `count` characters; a malformed byte counts as one and becomes U+FFFD, so the
// result is always valid UTF-8.
std::string utf8_prefix(std::string_view text, std::size_t count);

// Names compared without regard to case: each code point lower-cased. Sorting by the folded
// text orders by lower-cased code points; malformed bytes are kept as they are.
std::string fold_case(std::string_view text);

// If `text` begins with `prefix`, ignoring case as fold_case does, the number of bytes of `text`
// that the prefix covers; otherwise npos.
std::size_t prefix_length_ignoring_case(std::string_view text, std::string_view prefix);

}  // namespace wayfold::text
