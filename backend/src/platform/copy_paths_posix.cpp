#include "platform/copy_paths.hpp"

#include <locale.h>
#include <string>
#include <wctype.h>

namespace wayfold::platform {

namespace {

// One code point of UTF-8 text; a malformed byte stands for itself.
char32_t decode(std::string_view text, std::size_t& i) {
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char lead = byte(i);
    const std::size_t length = lead >= 0xF0 && lead <= 0xF4  ? 4
                               : lead >= 0xE0 && lead < 0xF0 ? 3
                               : lead >= 0xC2 && lead < 0xE0 ? 2
                                                             : 1;
    if (length == 1 || i + length > text.size()) return byte(i++);
    char32_t cp = lead & (0x7F >> length);
    for (std::size_t k = 1; k < length; ++k) {
        if ((byte(i + k) & 0xC0) != 0x80) return byte(i++);
        cp = (cp << 6) | (byte(i + k) & 0x3F);
    }
    i += length;
    return cp;
}

// glibc carries the Unicode case tables in its built-in C.UTF-8 locale; without it, ASCII only.
char32_t lower(char32_t cp) {
    static const locale_t unicode = ::newlocale(LC_CTYPE_MASK, "C.UTF-8", locale_t{});
    if (cp < 0x80) return cp >= U'A' && cp <= U'Z' ? cp + 32 : cp;
    return unicode ? static_cast<char32_t>(::towlower_l(static_cast<wint_t>(cp), unicode)) : cp;
}

}  // namespace

std::size_t prefix_length_ignoring_case(std::string_view text, std::string_view prefix) {
    std::size_t t = 0;
    for (std::size_t p = 0; p < prefix.size();) {
        if (t >= text.size() || lower(decode(text, t)) != lower(decode(prefix, p))) return std::string_view::npos;
    }
    return t;
}

}  // namespace wayfold::platform
