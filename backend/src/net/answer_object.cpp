/*
 * Reads typed members out of one JSON object and turns any mismatch into an UnexpectedAnswer that
 * names the place. The required readers look the key up directly, while those with a fall-back go
 * through present(), which treats null as missing. Both then convert with to_int or to_string, so
 * the type rules are the same. Nested objects keep a pointer to their parent, and where() follows
 * these pointers to build the name only when a failure needs it.
 */
#include "net/answer_object.hpp"

#include "net/errors.hpp"

namespace wayfold::net {

AnswerObject::AnswerObject(const KeptValue& value, const std::string& what, std::size_t index)
    : AnswerObject(value, Name{nullptr, what, index}) {}

AnswerObject::AnswerObject(const KeptValue& value, Name name) : name_(name), object_(value) {
    if (!value.is_object()) throw UnexpectedAnswer(where(name_) + " is not an object");
}

// Recurses up to the top object and adds one step per level. Element 3 of a list named "shows" is
// "shows, element 3"; element 0 of its list "files" is "shows, element 3.files[0]".
std::string AnswerObject::where(const Name& name) {
    std::string text = name.parent ? name.parent->where() + "." : std::string();
    text.append(name.text);
    if (name.index)
        text += name.parent ? "[" + std::to_string(*name.index) + "]" : ", element " + std::to_string(*name.index);
    return text;
}

std::string AnswerObject::where() const { return where(name_); }

void AnswerObject::fail(std::string_view key, std::string_view problem) const {
    throw UnexpectedAnswer(where() + ": '" + std::string(key) + "' " + std::string(problem));
}

std::optional<KeptValue> AnswerObject::present(std::string_view key) const {
    auto value = object_.member(key);
    if (value && value->is_null()) return std::nullopt;
    return value;
}

std::int64_t AnswerObject::to_int(std::string_view key, const KeptValue& value) const {
    if (value.kind() == KeptValue::Kind::int64) return value.get_int64();
    // The parser may deliver a positive number as unsigned, so it is accepted up to
    // 9223372036854775807; one more fails instead of wrapping to a negative value. Every other
    // kind fails too.
    if (value.kind() == KeptValue::Kind::uint64 && value.get_uint64() <= std::uint64_t(INT64_MAX))
        return static_cast<std::int64_t>(value.get_uint64());
    fail(key, "is not a 64-bit integer");
}

std::string AnswerObject::to_string(std::string_view key, const KeptValue& value) const {
    if (value.is_string()) return std::string(value.get_string());
    fail(key, "is not a text");
}

std::int64_t AnswerObject::required_int(std::string_view key) const {
    // Not present(): a null here reaches to_int and is reported as a wrong type, not as missing.
    const auto value = object_.member(key);
    if (!value) fail(key, "is missing");
    return to_int(key, *value);
}

std::string AnswerObject::required_string(std::string_view key) const {
    const auto value = object_.member(key);
    if (!value) fail(key, "is missing");
    return to_string(key, *value);
}

std::int64_t AnswerObject::int_or(std::string_view key, std::int64_t fallback) const {
    const auto value = present(key);
    // The fall-back covers only a missing or null member; a value of the wrong type still fails.
    return value ? to_int(key, *value) : fallback;
}

std::string AnswerObject::string_or(std::string_view key, std::string fallback) const {
    const auto value = present(key);
    return value ? to_string(key, *value) : std::move(fallback);
}

std::optional<KeptValue> AnswerObject::array_or_none(std::string_view key) const {
    const auto value = present(key);
    if (value && !value->is_array()) fail(key, "is not a list");
    return value;
}

std::vector<std::string> AnswerObject::strings_or_empty(std::string_view key) const {
    std::vector<std::string> out;
    if (const auto array = array_or_none(key))
        for (const KeptValue item : *array) out.push_back(to_string(key, item));
    return out;
}

std::vector<std::int64_t> AnswerObject::ints_or_empty(std::string_view key) const {
    std::vector<std::int64_t> out;
    if (const auto array = array_or_none(key))
        for (const KeptValue item : *array) out.push_back(to_int(key, item));
    return out;
}

std::optional<AnswerObject> AnswerObject::object_or_none(std::string_view key) const {
    const auto value = present(key);
    if (!value) return std::nullopt;
    if (!value->is_object()) fail(key, "is not an object");
    // The name uses the key held by the value, not the argument, whose text may be gone by the
    // time where() reads it.
    return AnswerObject(*value, Name{this, value->key(), std::nullopt});
}

// A member that is not a list fails here at once, whereas an element that is not an object fails
// only when the iteration dereferences it.
AnswerObject::Objects AnswerObject::objects(std::string_view key) const { return Objects(this, array_or_none(key)); }

}  // namespace wayfold::net
