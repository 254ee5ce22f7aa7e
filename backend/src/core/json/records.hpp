// Records declared once with Boost.Describe, decoded leniently with a list of every mismatch,
// and encoded with their members in declaration order.
//
// A record may list the members that have no default:
//     static constexpr std::array required_fields{std::string_view("host"), ...};
// Every other member keeps its default when the input leaves it out; unknown members are ignored.
// A record may also list the text members that name files:
//     static constexpr std::array path_fields{std::string_view("src_path"), ...};
// Such a text holding a NUL character is refused: the system would read the path only up to it.
// A std::optional member is left out of the text when empty; a Nullable one is written as null.
// An enum described with BOOST_DESCRIBE_ENUM is read and written as its enumerator's name, a
// leading "_" left out (so that a name may begin with a digit: `_720p` is "720p").
// A record may bound the lists it holds, refused before their elements are read:
//     static constexpr std::array list_limits{json::ListLimit{"items", 50'000}};
//
// A record's members include those of its described public bases, bases first, all in one flat
// object. A record that names an inherited member in its own list places it there instead: a
// record can hold a shared part and keep the order its text has always had.
#pragma once
#include <boost/describe.hpp>
#include <boost/json.hpp>
#include <boost/mp11.hpp>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

namespace wayfold::json {

namespace bj = boost::json;

// A member written as null when empty, where a std::optional member would be left out.
template <class T>
struct Nullable : std::optional<T> {
    using std::optional<T>::optional;
    template <class U>
    Nullable& operator=(U&& value) {
        std::optional<T>::operator=(std::forward<U>(value));
        return *this;
    }
    bool operator==(const Nullable&) const = default;
};

// An object whose members keep the order they were first set in; a later set of a key replaces
// its value in place.
template <class T>
class OrderedMap {
public:
    using mapped_type = T;
    T& operator[](const std::string& key) {
        const auto [at, added] = index_.try_emplace(key, members_.size());
        if (added) members_.emplace_back(key, T{});
        return members_[at->second].second;
    }
    auto begin() const { return members_.begin(); }
    auto end() const { return members_.end(); }
    std::size_t size() const { return members_.size(); }
    bool empty() const { return members_.empty(); }

private:
    std::vector<std::pair<std::string, T>> members_;
    std::unordered_map<std::string, std::size_t> index_;
};

// A text fixed by the type, written as it is: the tag that tells one event from another.
template <std::size_t N>
struct FixedText {
    char text[N];
    constexpr FixedText(const char (&literal)[N]) { std::copy_n(literal, N, text); }
};
template <FixedText Text>
struct Const {
    static constexpr std::string_view value{Text.text, sizeof(Text.text) - 1};
};

// The most elements a record's list member may hold.
struct ListLimit {
    std::string_view name;
    std::size_t most = 0;
};

// Where a mismatch lies: member names and list indexes, outermost first.
struct Location : bj::array {
    using bj::array::array;
    Location(bj::array path) : bj::array(std::move(path)) {}
};

// One mismatch, in the shape clients of such APIs know: type, loc, msg, input.
struct Issue {
    std::string type;
    Location loc;
    std::string msg;
    bj::value input;
    static constexpr std::string_view schema_name = "ValidationIssue";
};
BOOST_DESCRIBE_STRUCT(Issue, (), (type, loc, msg, input))

// The body of a 422 answer.
struct ValidationErrorBody {
    std::vector<Issue> detail;
    static constexpr std::string_view schema_name = "ValidationError";
};
BOOST_DESCRIBE_STRUCT(ValidationErrorBody, (), (detail))

class ValidationError : public std::exception {
public:
    explicit ValidationError(std::vector<Issue> issues) : issues_(std::move(issues)) {}
    const char* what() const noexcept override { return "validation failed"; }
    const std::vector<Issue>& issues() const { return issues_; }
    bj::value to_json() const;  // {"detail": [...]}

private:
    std::vector<Issue> issues_;
};

// Lenient scalar conversions; nullopt when the input cannot be read as the type.
std::optional<std::int64_t> lenient_int(const bj::value& v, std::string& type, std::string& msg);
std::optional<bool> lenient_bool(const bj::value& v, std::string& type, std::string& msg);

namespace detail {

template <class T>
struct is_vector : std::false_type {};
template <class T>
struct is_vector<std::vector<T>> : std::true_type {};
template <class T>
struct is_optional : std::false_type {};
template <class T>
struct is_optional<std::optional<T>> : std::true_type {};
template <class T>
struct is_optional<Nullable<T>> : std::true_type {};
template <class T>
struct is_nullable : std::false_type {};
template <class T>
struct is_nullable<Nullable<T>> : std::true_type {};
template <class T>
struct is_array : std::false_type {};
template <class T, std::size_t N>
struct is_array<std::array<T, N>> : std::true_type {};
template <class T>
struct is_ordered_map : std::false_type {};
template <class T>
struct is_ordered_map<OrderedMap<T>> : std::true_type {};
template <class T>
struct is_const : std::false_type {};
template <FixedText Text>
struct is_const<Const<Text>> : std::true_type {};

template <class T>
struct is_string_map : std::false_type {};
template <class T>
struct is_string_map<std::map<std::string, T>> : std::true_type {};

// A member left out of the text while it is empty.
template <class T>
bool left_out(const T& member) {
    if constexpr (is_optional<T>::value && !is_nullable<T>::value)
        return !member;
    else
        return false;
}

template <class T>
concept Described = boost::describe::has_describe_members<T>::value;

// Every member of a record in the order of its text; see the top of this file.
template <class T>
using members_of = boost::describe::describe_members<T, boost::describe::mod_public | boost::describe::mod_inherited>;

template <class T>
concept HasRequired = requires {
    T::required_fields;
};

template <class T>
concept HasPathFields = requires {
    T::path_fields;
};

template <class T>
concept DescribedEnum = std::is_enum_v<T> && boost::describe::has_describe_enumerators<T>::value;

// The longest the record's list member `name` may be, when the record bounds it.
template <class T>
std::optional<std::size_t> list_limit(std::string_view name) {
    if constexpr (requires { T::list_limits; })
        for (const ListLimit& limit : T::list_limits)
            if (limit.name == name) return limit.most;
    return std::nullopt;
}

// An enumerator's name in the text.
constexpr std::string_view wire_name(std::string_view name) { return name.starts_with('_') ? name.substr(1) : name; }

// "'a', 'b' or 'c'": the names an enum's text may take.
template <DescribedEnum T>
std::string enum_choices() {
    std::vector<std::string_view> names;
    boost::mp11::mp_for_each<boost::describe::describe_enumerators<T>>(
        [&](auto e) { names.push_back(wire_name(e.name)); });
    std::string text;
    for (std::size_t i = 0; i < names.size(); ++i)
        text += (i == 0 ? "" : i + 1 == names.size() ? " or " : ", ") + ("'" + std::string(names[i]) + "'");
    return text;
}

template <DescribedEnum T>
std::string_view enum_name(T value) {
    std::string_view name;
    boost::mp11::mp_for_each<boost::describe::describe_enumerators<T>>([&](auto e) {
        if (e.value == value) name = wire_name(e.name);
    });
    return name;
}

template <class T>
bool is_path_field(std::string_view name) {
    if constexpr (HasPathFields<T>)
        return std::find(T::path_fields.begin(), T::path_fields.end(), name) != T::path_fields.end();
    else
        return false;
}

class Context {
public:
    explicit Context(bj::array root) : loc_(std::move(root)) {}
    void fail(std::string type, std::string msg, const bj::value& input) {
        issues_.push_back({std::move(type), loc_, std::move(msg), input});
    }
    void push(bj::value key) { loc_.push_back(std::move(key)); }
    void pop() { loc_.pop_back(); }
    std::vector<Issue>& issues() { return issues_; }

private:
    bj::array loc_;
    std::vector<Issue> issues_;
};

template <class T>
void decode_value(const bj::value& v, T& out, Context& cx);

template <Described T>
void decode_record(const bj::value& v, T& out, Context& cx) {
    const bj::object* object = v.if_object();
    if (!object) {
        cx.fail("model_attributes_type", "Input should be a valid dictionary or object to extract fields from", v);
        return;
    }
    boost::mp11::mp_for_each<members_of<T>>([&](auto member) {
        cx.push(bj::string(member.name));
        if (const bj::value* field = object->if_contains(member.name)) {
            const auto most = list_limit<T>(member.name);
            if (most && field->is_array() && field->get_array().size() > *most) {
                cx.fail("too_long",
                        "List should have at most " + std::to_string(*most) + " items after validation, not " +
                            std::to_string(field->get_array().size()),
                        nullptr);
                cx.pop();
                return;
            }
            decode_value(*field, out.*member.pointer, cx);
            if constexpr (std::is_same_v<std::remove_cvref_t<decltype(out.*member.pointer)>, std::string>)
                if (is_path_field<T>(member.name) && field->is_string() &&
                    field->get_string().find('\0') != bj::string::npos)
                    cx.fail("value_error", "Value error, a path may not hold a NUL character", *field);
        } else if constexpr (HasRequired<T>) {
            const auto& required = T::required_fields;
            if (std::find(required.begin(), required.end(), std::string_view(member.name)) != required.end())
                cx.fail("missing", "Field required", *object);
        }
        cx.pop();
    });
}

template <class T>
void decode_value(const bj::value& v, T& out, Context& cx) {
    std::string type, msg;
    if constexpr (std::is_same_v<T, bool>) {
        if (auto b = lenient_bool(v, type, msg))
            out = *b;
        else
            cx.fail(type, msg, v);
    } else if constexpr (std::is_integral_v<T>) {
        auto i = lenient_int(v, type, msg);
        if (i && std::in_range<T>(*i))
            out = static_cast<T>(*i);
        else
            cx.fail(i ? "int_parsing" : type, i ? "Input should be a valid integer" : msg, v);
    } else if constexpr (std::is_floating_point_v<T>) {
        if (v.is_number())
            out = v.to_number<T>();
        else
            cx.fail("float_type", "Input should be a valid number", v);
    } else if constexpr (std::is_same_v<T, std::string>) {
        if (const bj::string* s = v.if_string())
            out.assign(s->data(), s->size());
        else
            cx.fail("string_type", "Input should be a valid string", v);
    } else if constexpr (std::is_same_v<T, bj::value>) {
        out = v;
    } else if constexpr (DescribedEnum<T>) {
        bool known = false;
        if (const bj::string* s = v.if_string())
            boost::mp11::mp_for_each<boost::describe::describe_enumerators<T>>([&](auto e) {
                if (!known && *s == wire_name(e.name)) {
                    out = e.value;
                    known = true;
                }
            });
        if (!known) cx.fail("enum", "Input should be " + enum_choices<T>(), v);
    } else if constexpr (is_optional<T>::value) {
        if (v.is_null()) {
            out.reset();
        } else {
            typename T::value_type inner{};
            decode_value(v, inner, cx);
            out = std::move(inner);
        }
    } else if constexpr (is_vector<T>::value) {
        const bj::array* array = v.if_array();
        if (!array) {
            cx.fail("list_type", "Input should be a valid list", v);
            return;
        }
        out.clear();
        out.resize(array->size());
        for (std::size_t i = 0; i < array->size(); ++i) {
            cx.push(static_cast<std::int64_t>(i));
            decode_value((*array)[i], out[i], cx);
            cx.pop();
        }
    } else if constexpr (is_string_map<T>::value) {
        const bj::object* object = v.if_object();
        if (!object) {
            cx.fail("dict_type", "Input should be a valid dictionary", v);
            return;
        }
        for (const auto& member : *object) {
            cx.push(bj::string(member.key()));
            decode_value(member.value(), out[std::string(member.key())], cx);
            cx.pop();
        }
    } else {
        static_assert(Described<T>, "no JSON decoding for this type");
        decode_record(v, out, cx);
    }
}

}  // namespace detail

// Decodes `v` into a T, or throws ValidationError listing every mismatch under `where`
// ("body", "query" or "path").
template <class T>
T decode(const bj::value& v, std::string_view where = "body") {
    detail::Context cx(bj::array{bj::string(where)});
    T out{};
    detail::decode_value(v, out, cx);
    if (!cx.issues().empty()) throw ValidationError(std::move(cx.issues()));
    return out;
}

template <class T>
bj::value encode(const T& value) {
    if constexpr (std::is_same_v<T, bool>) {
        return value;
    } else if constexpr (std::is_integral_v<T>) {
        return static_cast<std::int64_t>(value);
    } else if constexpr (std::is_floating_point_v<T>) {
        return static_cast<double>(value);
    } else if constexpr (std::is_same_v<T, std::string>) {
        return bj::string(value);
    } else if constexpr (std::is_same_v<T, bj::value>) {
        return value;
    } else if constexpr (std::is_same_v<T, Location>) {
        return bj::array(value);
    } else if constexpr (std::is_same_v<T, std::string_view>) {
        return bj::string(value);
    } else if constexpr (detail::is_const<T>::value) {
        return bj::string(T::value);
    } else if constexpr (detail::DescribedEnum<T>) {
        return bj::string(detail::enum_name(value));
    } else if constexpr (detail::is_optional<T>::value) {
        return value ? encode(*value) : bj::value(nullptr);
    } else if constexpr (detail::is_vector<T>::value || detail::is_array<T>::value) {
        bj::array array;
        array.reserve(value.size());
        for (const auto& item : value) array.push_back(encode(item));
        return array;
    } else if constexpr (detail::is_string_map<T>::value || detail::is_ordered_map<T>::value) {
        bj::object object;
        for (const auto& [key, item] : value) object[key] = encode(item);
        return object;
    } else {
        static_assert(detail::Described<T>, "no JSON encoding for this type");
        bj::object object;
        boost::mp11::mp_for_each<detail::members_of<T>>([&](auto member) {
            if (!detail::left_out(value.*member.pointer)) object.emplace(member.name, encode(value.*member.pointer));
        });
        return object;
    }
}

}  // namespace wayfold::json
