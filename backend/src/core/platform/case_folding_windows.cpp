/*
 * Lowers one code point by writing it as one or two UTF-16 units, mapping those and decoding the
 * result; whatever does not map to the same number of units comes back unchanged.
 */
#include "core/platform/case_folding.hpp"
#include "os/windows.hpp"

namespace wayfold::platform {

// The system's invariant lower-case mapping, over the code point's UTF-16 form.
char32_t lower_case(char32_t cp) {
    if (cp < 0x80) return cp >= U'A' && cp <= U'Z' ? cp + 32 : cp;
    if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return cp;
    wchar_t in[2];
    int length = 1;
    if (cp < 0x10000) {
        in[0] = static_cast<wchar_t>(cp);
    } else {
        // U+10400 less 0x10000 leaves 0x400, giving 0xD800 + 1 and 0xDC00 + 0.
        in[0] = static_cast<wchar_t>(0xD800 + ((cp - 0x10000) >> 10));
        in[1] = static_cast<wchar_t>(0xDC00 + ((cp - 0x10000) & 0x3FF));
        length = 2;
    }
    wchar_t out[2];
    if (::LCMapStringEx(LOCALE_NAME_INVARIANT, LCMAP_LOWERCASE, in, length, out, 2, nullptr, nullptr, 0) != length)
        return cp;
    if (length == 1) return out[0] >= 0xD800 && out[0] <= 0xDFFF ? cp : out[0];
    return 0x10000 + ((static_cast<char32_t>(out[0]) - 0xD800) << 10) + (static_cast<char32_t>(out[1]) - 0xDC00);
}

}  // namespace wayfold::platform
