/*
 * Reads JSON scalars as integers or booleans more loosely than their JSON kind demands, and
 * renders collected mismatches as JSON. A conversion either returns a value, leaving `type` and
 * `msg` untouched, or returns nullopt with both filled; the record decoder then adds the location
 * and the input.
 */
#include "core/json/records.hpp"

#include "core/text.hpp"

#include <cctype>
#include <charconv>
#include <cmath>

namespace wayfold::json {

bj::value ValidationError::to_json() const { return encode(ValidationErrorBody{issues_}); }

namespace {

// Returns a view into the caller's text. The casts matter because isspace is undefined for
// negative char values, which UTF-8 bytes can be.
std::string_view trimmed(std::string_view text) {
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) text.remove_prefix(1);
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.remove_suffix(1);
    return text;
}

}  // namespace

std::optional<std::int64_t> lenient_int(const bj::value& v, std::string& type, std::string& msg) {
    if (v.is_int64()) return v.get_int64();
    if (v.is_uint64()) {
        // A larger value falls through to the int_type failure at the end.
        if (v.get_uint64() <= static_cast<std::uint64_t>(INT64_MAX)) return static_cast<std::int64_t>(v.get_uint64());
    } else if (v.is_double()) {
        const double d = v.get_double();
        // 3.0 gives 3 and 3.5 is refused. The bound sits just under 2^63 (about 9.223e18), so the
        // cast cannot overflow.
        if (std::isfinite(d) && d == std::trunc(d) && std::abs(d) < 9.2e18) return static_cast<std::int64_t>(d);
        type = "int_from_float";
        msg = "Input should be a valid integer, got a number with a fractional part";
        return std::nullopt;
    } else if (const bj::string* s = v.if_string()) {
        std::string_view text = trimmed(*s);
        // from_chars accepts a leading minus but no plus, so " +42 " reaches it as "42".
        if (!text.empty() && text.front() == '+') text.remove_prefix(1);
        std::int64_t out = 0;
        auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
        // Checking `end` refuses text with a tail, such as "12abc".
        if (!text.empty() && ec == std::errc() && end == text.data() + text.size()) return out;
        type = "int_parsing";
        msg = "Input should be a valid integer, unable to parse string as an integer";
        return std::nullopt;
    }
    type = "int_type";
    msg = "Input should be a valid integer";
    return std::nullopt;
}

std::optional<bool> lenient_bool(const bj::value& v, std::string& type, std::string& msg) {
    if (v.is_bool()) return v.get_bool();
    if (v.is_number()) {
        std::error_code ec;
        const double d = v.to_number<double>(ec);
        // 1 and 1.0 both read as true; 2 fails.
        if (!ec && (d == 0 || d == 1)) return d == 1;
        type = "bool_parsing";
        msg = "Input should be a valid boolean, unable to interpret input";
        return std::nullopt;
    }
    if (const bj::string* s = v.if_string()) {
        // Case is ignored but spaces are not trimmed, unlike integers: "TRUE" passes, " true"
        // fails.
        const std::string text = wayfold::text::ascii_lower(*s);
        for (const char* yes : {"true", "t", "yes", "y", "on", "1"})
            if (text == yes) return true;
        for (const char* no : {"false", "f", "no", "n", "off", "0"})
            if (text == no) return false;
        type = "bool_parsing";
        msg = "Input should be a valid boolean, unable to interpret input";
        return std::nullopt;
    }
    type = "bool_type";
    msg = "Input should be a valid boolean";
    return std::nullopt;
}

}  // namespace wayfold::json
