/*
 * Decodes and writes UTF-8 one code point at a time, and builds the prefix and case-ignoring
 * helpers on that. Their loops step through text with next_code_point, which moves the index on by
 * at least one byte, so they end on malformed input too. REPLACEMENT may stand for a malformed
 * byte or for a real U+FFFD in the text, so callers go back to the bytes consumed.
 */
#include "core/text.hpp"

#include "core/platform/case_folding.hpp"

#include <algorithm>

namespace wayfold::text {

std::string ascii_lower(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

// Needs i < text.size(), as the lead byte is read unchecked.
char32_t next_code_point(std::string_view text, std::size_t& i) {
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char lead = byte(i);
    if (lead < 0x80) return byte(i++);
    // C0 and C1 could begin only overlong forms, and F5 upwards would pass U+10FFFF; these and
    // stray continuation bytes get length 0, which skips the loop.
    const std::size_t length = lead >= 0xF0 && lead <= 0xF4  ? 4
                               : lead >= 0xE0 && lead < 0xF0 ? 3
                               : lead >= 0xC2 && lead < 0xE0 ? 2
                                                             : 0;
    // Keeps the lead's payload bits. For C3 A9 the mask is 0x1F, leaving 3, and (3 << 6) | 0x29
    // gives U+00E9.
    char32_t cp = lead & (0x7F >> length);
    for (std::size_t k = 1; k < length && i + k < text.size() && (byte(i + k) & 0xC0) == 0x80; ++k) {
        cp = (cp << 6) | (byte(i + k) & 0x3F);
        if (k + 1 == length) {
            // Overlong forms, surrogates and values past U+10FFFF are not UTF-8: written as
            // escapes they would make JSON that no reader accepts.
            const bool overlong = (length == 3 && cp < 0x800) || (length == 4 && cp < 0x10000);
            if (overlong || (cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF) break;
            i += length;
            return cp;
        }
    }
    // Just the lead is skipped, even if some continuation bytes matched, so decoding resumes at
    // the very next byte.
    ++i;
    return REPLACEMENT;
}

// Expects a valid code point: a surrogate would come out as three bytes that next_code_point
// refuses.
void append_utf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

std::string utf8_prefix(std::string_view text, std::size_t count) {
    std::string out;
    for (std::size_t i = 0, taken = 0; taken < count && i < text.size(); ++taken) {
        const std::size_t start = i;
        // A real U+FFFD takes three bytes, so a single byte consumed marks a malformed one.
        if (next_code_point(text, i) == REPLACEMENT && i - start == 1)
            append_utf8(out, REPLACEMENT);
        else
            out.append(text.substr(start, i - start));
    }
    return out;
}

std::string fold_case(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t start = i;
        const char32_t cp = next_code_point(text, i);
        if (cp == REPLACEMENT)
            out.append(text.substr(start, i - start));
        else
            append_utf8(out, platform::lower_case(cp));
    }
    return out;
}

// The result can differ from prefix.size(), since characters equal but for case may take different
// numbers of bytes. An empty prefix gives 0.
std::size_t prefix_length_ignoring_case(std::string_view text, std::string_view prefix) {
    std::size_t t = 0;
    for (std::size_t p = 0; p < prefix.size();) {
        if (t >= text.size()) return std::string_view::npos;
        const std::size_t t_start = t, p_start = p;
        const char32_t a = next_code_point(text, t), b = next_code_point(prefix, p);
        // Malformed bytes match only themselves.
        const bool same = a == REPLACEMENT || b == REPLACEMENT
                              ? text.substr(t_start, t - t_start) == prefix.substr(p_start, p - p_start)
                              : platform::lower_case(a) == platform::lower_case(b);
        if (!same) return std::string_view::npos;
    }
    return t;
}

bool has_control_character(std::string_view text) {
    // Without the cast, bytes from 0x80 up would be negative where char is signed and would count
    // as control characters.
    return std::ranges::any_of(text, [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7f; });
}

}  // namespace wayfold::text
