// Serialises JSON in the exact text forms that peers and stored files rely on: a value tree, or a
// record written straight from its declaration (members in declaration order, as json::encode
// gives them) without building the tree first.
#pragma once
#include "core/json/records.hpp"

#include <boost/describe.hpp>
#include <boost/json/value.hpp>
#include <boost/mp11.hpp>

#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>

namespace wayfold::json {

struct WriteStyle {
    int indent = 0;  // spaces per level; 0 writes everything on one line
    const char* item_separator = ",";
    const char* key_separator = ":";
    bool ascii_only = false;  // escape every non-ASCII character as \uXXXX
};

// One line, no blanks, UTF-8 as is: the API's answers.
inline constexpr WriteStyle compact_style{};
// One line, ", " and ": ", ASCII only: the copy queue's events.
inline constexpr WriteStyle event_style{0, ", ", ": ", true};
// Two-space indent, ASCII only: config.json.
inline constexpr WriteStyle file_style{2, ",", ": ", true};

// The text pieces of every JSON form, appended in one style.
class TextOut {
public:
    explicit TextOut(const WriteStyle& style, std::size_t reserve = 0)
        : style_(style), item_separator_(style.item_separator), key_separator_(style.key_separator) {
        out_.reserve(reserve);
    }

    void null() { out_ += "null"; }
    void boolean(bool b) { out_ += b ? "true" : "false"; }
    void integer(std::int64_t i);
    void integer(std::uint64_t i);
    void number(double d);
    void string(std::string_view text);
    void value(const boost::json::value& v);  // a whole value tree
    // JSON text of this style as it stands, put together apart: a long list's fixed pieces.
    void raw(std::string_view json) { out_ += json; }
    // `text` as it stands between the quotes of a JSON string in `style`, appended to `out`.
    static void escape(std::string& out, std::string_view text, const WriteStyle& style);

    // A container: open it, then before each member or item `next` (with the key for an object's
    // member), then close it, saying whether anything was written.
    void open(char bracket) {
        out_ += bracket;
        ++depth_;
    }
    void next(bool first) {
        if (!first) out_ += item_separator_;
        newline();
    }
    void next(bool first, std::string_view key) {
        next(first);
        string(key);
        out_ += key_separator_;
    }
    // A key known to need no escape: a declared member's name.
    void next_plain(bool first, std::string_view key) {
        next(first);
        out_ += '"';
        out_ += key;
        out_ += '"';
        out_ += key_separator_;
    }
    void close(char bracket, bool empty) {
        --depth_;
        if (!empty) newline();
        out_ += bracket;
    }

    std::string take() { return std::move(out_); }

private:
    void newline() {
        if (style_.indent == 0) return;
        out_ += '\n';
        out_.append(static_cast<std::size_t>(depth_ * style_.indent), ' ');
    }

    const WriteStyle& style_;
    std::string_view item_separator_, key_separator_;
    std::string out_;
    int depth_ = 0;
};

// Every type json::encode takes, plus text views and value trees, written as encode would make it.
template <class T>
void write_to(TextOut& out, const T& value) {
    if constexpr (std::is_same_v<T, bool>) {
        out.boolean(value);
    } else if constexpr (std::is_integral_v<T>) {
        out.integer(static_cast<std::int64_t>(value));
    } else if constexpr (std::is_floating_point_v<T>) {
        out.number(static_cast<double>(value));
    } else if constexpr (std::is_convertible_v<const T&, std::string_view>) {
        out.string(value);
    } else if constexpr (std::is_same_v<T, boost::json::value>) {
        out.value(value);
    } else if constexpr (detail::is_const<T>::value) {
        out.string(T::value);
    } else if constexpr (detail::DescribedEnum<T>) {
        out.string(detail::enum_name(value));
    } else if constexpr (detail::is_optional<T>::value) {
        if (value)
            write_to(out, *value);
        else
            out.null();
    } else if constexpr (detail::is_vector<T>::value || detail::is_array<T>::value) {
        out.open('[');
        for (std::size_t i = 0; i < value.size(); ++i) {
            out.next(i == 0);
            write_to(out, value[i]);
        }
        out.close(']', value.empty());
    } else if constexpr (detail::is_string_map<T>::value || detail::is_ordered_map<T>::value) {
        out.open('{');
        bool first = true;
        for (const auto& [key, item] : value) {
            out.next(first, key);
            first = false;
            write_to(out, item);
        }
        out.close('}', value.empty());
    } else if constexpr (detail::Described<T>) {
        out.open('{');
        bool first = true;
        boost::mp11::mp_for_each<detail::members_of<T>>([&](auto member) {
            if (detail::left_out(value.*member.pointer)) return;
            out.next_plain(first, member.name);
            first = false;
            write_to(out, value.*member.pointer);
        });
        out.close('}', first);
    } else {
        static_assert(std::is_convertible_v<const T&, boost::json::value>, "no JSON text for this type");
        out.value(value);
    }
}

// About the length of the compact text, for one allocation where texts are long.
template <class T>
std::size_t size_estimate(const T& value) {
    if constexpr (std::is_arithmetic_v<T> || detail::is_const<T>::value || detail::DescribedEnum<T>) {
        return 12;
    } else if constexpr (std::is_convertible_v<const T&, std::string_view>) {
        return std::string_view(value).size() + 2;
    } else if constexpr (detail::is_optional<T>::value) {
        return value ? size_estimate(*value) : 4;
    } else if constexpr (detail::is_vector<T>::value || detail::is_array<T>::value) {
        std::size_t size = 2;
        for (const auto& item : value) size += size_estimate(item) + 1;
        return size;
    } else if constexpr (detail::is_string_map<T>::value || detail::is_ordered_map<T>::value) {
        std::size_t size = 2;
        for (const auto& [key, item] : value) size += key.size() + 4 + size_estimate(item);
        return size;
    } else if constexpr (detail::Described<T>) {
        std::size_t size = 2;
        boost::mp11::mp_for_each<detail::members_of<T>>([&](auto member) {
            size += std::string_view(member.name).size() + 4 + size_estimate(value.*member.pointer);
        });
        return size;
    } else {
        return 0;
    }
}

template <class T>
std::string write(const T& value, const WriteStyle& style = compact_style) {
    TextOut out(style, style.indent == 0 ? size_estimate(value) : 0);
    write_to(out, value);
    return out.take();
}

}  // namespace wayfold::json
