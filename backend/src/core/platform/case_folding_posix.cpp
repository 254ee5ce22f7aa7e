#include "core/platform/case_folding.hpp"

#include <locale.h>
#include <wctype.h>

namespace wayfold::platform {

// glibc carries the Unicode case tables in its built-in C.UTF-8 locale; without it, ASCII only.
char32_t lower_case(char32_t cp) {
    static const locale_t unicode = ::newlocale(LC_CTYPE_MASK, "C.UTF-8", locale_t{});
    if (cp < 0x80) return cp >= U'A' && cp <= U'Z' ? cp + 32 : cp;
    return unicode ? static_cast<char32_t>(::towlower_l(static_cast<wint_t>(cp), unicode)) : cp;
}

}  // namespace wayfold::platform
