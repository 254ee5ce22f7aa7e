/*
 * Renders a JSON value as text by walking it recursively and appending to one output string.
 * Scalars are written directly, while arrays and objects are framed by open, next and close, which
 * are told about first items and empty containers. Text goes through escape, where a table chosen
 * by the style decides which bytes may be copied unchanged.
 */
#include "core/json/writer.hpp"

#include "core/text.hpp"

#include <boost/json.hpp>

#include <charconv>
#include <cmath>

namespace wayfold::json {
namespace {

namespace bj = boost::json;

void append_hex4(std::string& out, unsigned unit) {
    static constexpr char digits[] = "0123456789abcdef";
    out += "\\u";
    for (int shift = 12; shift >= 0; shift -= 4) out += digits[(unit >> shift) & 0xF];
}

// Bytes written as they are: everything but quotes, backslashes and control characters, and in
// ASCII-only text anything outside ASCII.
struct PlainBytes {
    bool plain[256] = {};
    constexpr explicit PlainBytes(bool ascii_only) {
        // The counter is an int because an unsigned char could never reach 0x100 and end the loop.
        for (int c = 0x20; c < (ascii_only ? 0x80 : 0x100); ++c) plain[c] = c != '"' && c != '\\';
    }
};
constexpr PlainBytes utf8_plain(false), ascii_plain(true);

template <class Int>
void append_integer(std::string& out, Int i) {
    // The longest 64-bit value, sign included, takes 20 characters, so the conversion cannot run
    // out of room and its error code is not looked at.
    char buffer[24];
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, i).ptr;
    out.append(buffer, end);
}

}  // namespace

void TextOut::integer(std::int64_t i) { append_integer(out_, i); }

void TextOut::integer(std::uint64_t i) { append_integer(out_, i); }

// NaN and the infinities have no JSON form and are written as bare words, which a strict parser
// refuses. Other values get the shortest digits that read back as the same double.
void TextOut::number(double d) {
    if (std::isnan(d)) {
        out_ += "NaN";
        return;
    }
    if (std::isinf(d)) {
        out_ += d > 0 ? "Infinity" : "-Infinity";
        return;
    }
    char buffer[64];
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, d);
    std::string_view text(buffer, end - buffer);
    out_ += text;
    // Keeps a double from reading back as an integer: 1.0 converts to "1" and becomes "1.0", while
    // "1e+22" already shows its kind.
    if (text.find_first_of(".eEn") == std::string_view::npos) out_ += ".0";
}

void TextOut::string(std::string_view text) {
    out_ += '"';
    escape(out_, text, style_);
    out_ += '"';
}

// Runs that need no escape are copied whole: most names have none.
void TextOut::escape(std::string& out, std::string_view text, const WriteStyle& style) {
    const bool* plain = style.ascii_only ? ascii_plain.plain : utf8_plain.plain;
    // Start of the bytes seen but not yet copied; they are flushed before each escape and once
    // after the loop.
    std::size_t run = 0;
    for (std::size_t i = 0; i < text.size();) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (plain[c]) {
            ++i;
            continue;
        }
        out.append(text, run, i - run);
        if (c >= 0x80) {
            // Reached only for ASCII-only text, since the other table marks these bytes plain. The
            // call must move `i` past the whole sequence, as nothing else here advances it.
            const char32_t cp = wayfold::text::next_code_point(text, i);
            if (cp >= 0x10000) {
                // Code points past 0xFFFF need a surrogate pair: U+1F600 leaves 0xF600, whose
                // upper bits 0x3D give d83d and lower ten bits 0x200 give de00.
                const char32_t v = cp - 0x10000;
                append_hex4(out, 0xD800 + (v >> 10));
                append_hex4(out, 0xDC00 + (v & 0x3FF));
            } else {
                append_hex4(out, cp);
            }
        } else {
            ++i;
            switch (c) {
                case '"': out += "\\\""; break;
                case '\\': out += "\\\\"; break;
                case '\n': out += "\\n"; break;
                case '\r': out += "\\r"; break;
                case '\t': out += "\\t"; break;
                case '\b': out += "\\b"; break;
                case '\f': out += "\\f"; break;
                default: append_hex4(out, c);
            }
        }
        run = i;
    }
    out.append(text, run);
}

void TextOut::value(const bj::value& v) {
    switch (v.kind()) {
        case bj::kind::null: null(); break;
        case bj::kind::bool_: boolean(v.get_bool()); break;
        case bj::kind::int64: integer(v.get_int64()); break;
        case bj::kind::uint64: integer(v.get_uint64()); break;
        case bj::kind::double_: number(v.get_double()); break;
        case bj::kind::string: string(v.get_string()); break;
        case bj::kind::array: {
            const bj::array& a = v.get_array();
            open('[');
            for (std::size_t i = 0; i < a.size(); ++i) {
                next(i == 0);
                value(a[i]);
            }
            close(']', a.empty());
            break;
        }
        case bj::kind::object: {
            const bj::object& o = v.get_object();
            open('{');
            bool first = true;
            // Boost.JSON iterates members in insertion order, so an encoded record keeps the order
            // its members were added in.
            for (const auto& member : o) {
                next(first, member.key());
                first = false;
                value(member.value());
            }
            close('}', o.empty());
            break;
        }
    }
}

}  // namespace wayfold::json
