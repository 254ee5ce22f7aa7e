/*
 * Turns a parsed JSON value into text in one depth-first pass. Writer::value picks the form by
 * kind; for arrays and objects it goes through array and object, which call value again one level
 * deeper. All of them append to a single string, which take() hands over at the end. The style
 * decides separators, indentation and the escaping of non-ASCII text, but not how numbers are
 * spelled.
 */
#include "json/writer.hpp"

#include "text.hpp"

#include <boost/json.hpp>

#include <charconv>
#include <cmath>
#include <cstdint>

namespace wayfold::json {
namespace {

namespace bj = boost::json;

void append_hex4(std::string& out, unsigned unit) {
    static constexpr char digits[] = "0123456789abcdef";
    out += "\\u";
    for (int shift = 12; shift >= 0; shift -= 4) out += digits[(unit >> shift) & 0xF];
}

void write_string(std::string& out, std::string_view text, bool ascii_only) {
    out += '"';
    for (std::size_t i = 0; i < text.size();) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c >= 0x80) {
            if (!ascii_only) {
                out += text[i++];
                continue;
            }
            // The call has to move i past the whole character, since this branch takes no step of
            // its own.
            const char32_t cp = wayfold::text::next_code_point(text, i);
            if (cp >= 0x10000) {
                const char32_t v = cp - 0x10000;
                append_hex4(out, 0xD800 + (v >> 10));
                append_hex4(out, 0xDC00 + (v & 0x3FF));
            } else {
                append_hex4(out, cp);
            }
            continue;
        }
        ++i;
        switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            case '\b': out += "\\b"; break;
            case '\f': out += "\\f"; break;
            default:
                if (c < 0x20)
                    append_hex4(out, c);
                else
                    out += static_cast<char>(c);
        }
    }
    out += '"';
}

void write_double(std::string& out, double d) {
    if (std::isnan(d)) {
        out += "NaN";
        return;
    }
    if (std::isinf(d)) {
        out += d > 0 ? "Infinity" : "-Infinity";
        return;
    }
    char buffer[64];
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, d);
    std::string_view text(buffer, end - buffer);
    out += text;
    // to_chars gives the shortest text that reads back as the same double, which can look like an
    // integer. The suffix keeps the number a double for readers that tell them apart: "3" becomes
    // "3.0", while "1e+22" stays.
    if (text.find_first_of(".eEn") == std::string_view::npos) out += ".0";
}

class Writer {
public:
    explicit Writer(const WriteStyle& style) : style_(style) {}

    void value(const bj::value& v, int depth) {
        switch (v.kind()) {
            case bj::kind::null: out_ += "null"; break;
            case bj::kind::bool_: out_ += v.get_bool() ? "true" : "false"; break;
            case bj::kind::int64: out_ += std::to_string(v.get_int64()); break;
            case bj::kind::uint64: out_ += std::to_string(v.get_uint64()); break;
            case bj::kind::double_: write_double(out_, v.get_double()); break;
            case bj::kind::string: write_string(out_, v.get_string(), style_.ascii_only); break;
            case bj::kind::array: array(v.get_array(), depth); break;
            case bj::kind::object: object(v.get_object(), depth); break;
        }
    }

    std::string take() { return std::move(out_); }

private:
    void newline(int depth) {
        // Without indentation, a blank after a comma can only come from item_separator.
        if (style_.indent == 0) return;
        out_ += '\n';
        out_.append(static_cast<std::size_t>(depth * style_.indent), ' ');
    }

    void array(const bj::array& a, int depth) {
        // Returns before any newline call, so an empty list stays "[]" even in an indented style.
        if (a.empty()) {
            out_ += "[]";
            return;
        }
        out_ += '[';
        bool first = true;
        for (const auto& item : a) {
            if (!first) out_ += style_.item_separator;
            first = false;
            newline(depth + 1);
            value(item, depth + 1);
        }
        newline(depth);
        out_ += ']';
    }

    void object(const bj::object& o, int depth) {
        if (o.empty()) {
            out_ += "{}";
            return;
        }
        out_ += '{';
        bool first = true;
        for (const auto& member : o) {
            if (!first) out_ += style_.item_separator;
            first = false;
            newline(depth + 1);
            write_string(out_, member.key(), style_.ascii_only);
            out_ += style_.key_separator;
            value(member.value(), depth + 1);
        }
        newline(depth);
        out_ += '}';
    }

    // Held by reference: the style must outlive the Writer.
    const WriteStyle& style_;
    std::string out_;
};

}  // namespace

std::string write(const bj::value& value, const WriteStyle& style) {
    Writer writer(style);
    writer.value(value, 0);
    return writer.take();
}

}  // namespace wayfold::json
