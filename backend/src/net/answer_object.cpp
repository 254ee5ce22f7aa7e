#include "net/answer_object.hpp"

#include "net/errors.hpp"

namespace wayfold::net {

namespace bj = boost::json;

namespace {

const bj::array EMPTY_ARRAY;
const bj::object EMPTY_OBJECT;

}  // namespace

AnswerObject::AnswerObject(const bj::value& value, const std::string& what, std::size_t index)
    : AnswerObject(value, Name{nullptr, what, index}) {}

AnswerObject::AnswerObject(const bj::value& value, Name name)
    : name_(name), object_(value.is_object() ? value.get_object() : EMPTY_OBJECT) {
    if (!value.is_object()) throw UnexpectedAnswer(where(name_) + " is not an object");
}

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

const bj::value* AnswerObject::present(std::string_view key) const {
    const bj::value* value = object_.if_contains(key);
    return value && !value->is_null() ? value : nullptr;
}

std::int64_t AnswerObject::to_int(std::string_view key, const bj::value& value) const {
    if (const std::int64_t* i = value.if_int64()) return *i;
    if (const std::uint64_t* u = value.if_uint64(); u && *u <= std::uint64_t(INT64_MAX))
        return static_cast<std::int64_t>(*u);
    fail(key, "is not a 64-bit integer");
}

std::string AnswerObject::to_string(std::string_view key, const bj::value& value) const {
    if (const bj::string* s = value.if_string()) return std::string(s->data(), s->size());
    fail(key, "is not a text");
}

std::int64_t AnswerObject::required_int(std::string_view key) const {
    const bj::value* value = object_.if_contains(key);
    if (!value) fail(key, "is missing");
    return to_int(key, *value);
}

std::string AnswerObject::required_string(std::string_view key) const {
    const bj::value* value = object_.if_contains(key);
    if (!value) fail(key, "is missing");
    return to_string(key, *value);
}

std::int64_t AnswerObject::int_or(std::string_view key, std::int64_t fallback) const {
    const bj::value* value = present(key);
    return value ? to_int(key, *value) : fallback;
}

std::string AnswerObject::string_or(std::string_view key, std::string fallback) const {
    const bj::value* value = present(key);
    return value ? to_string(key, *value) : std::move(fallback);
}

const bj::array& AnswerObject::array_or_empty(std::string_view key) const {
    const bj::value* value = present(key);
    if (!value) return EMPTY_ARRAY;
    if (const bj::array* array = value->if_array()) return *array;
    fail(key, "is not a list");
}

std::vector<std::string> AnswerObject::strings_or_empty(std::string_view key) const {
    std::vector<std::string> out;
    for (const bj::value& item : array_or_empty(key)) out.push_back(to_string(key, item));
    return out;
}

std::vector<std::int64_t> AnswerObject::ints_or_empty(std::string_view key) const {
    std::vector<std::int64_t> out;
    for (const bj::value& item : array_or_empty(key)) out.push_back(to_int(key, item));
    return out;
}

std::optional<AnswerObject> AnswerObject::object_or_none(std::string_view key) const {
    const auto member = object_.find(key);
    if (member == object_.end() || member->value().is_null()) return std::nullopt;
    if (!member->value().is_object()) fail(key, "is not an object");
    return AnswerObject(member->value(), Name{this, member->key(), std::nullopt});
}

AnswerObject AnswerObject::element(std::string_view key, std::size_t index) const {
    const auto member = object_.find(key);
    return AnswerObject(array_or_empty(key).at(index), Name{this, member->key(), index});
}

}  // namespace wayfold::net
