// One object of a server's JSON answer, read with the rules the clients share: a required member
// that is missing, or any member of the wrong type, fails the whole answer (UnexpectedAnswer); a
// member with a fall-back takes it when the key is missing or null.
#pragma once
#include <boost/json/value.hpp>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace wayfold::net {

class AnswerObject {
public:
    // Element `index` of the list `what` names, named "<what>, element <index>" in failure texts,
    // e.g. "Radarr movie list, element 3". `what` must outlive the object.
    AnswerObject(const boost::json::value& value, const std::string& what, std::size_t index);

    const boost::json::object& json() const { return object_; }
    // Built only when asked for: most objects never fail. A nested object names itself through
    // the object it was read from, which must outlive it.
    std::string where() const;

    // The member, or nullptr when the key is missing or null.
    const boost::json::value* present(std::string_view key) const;

    std::int64_t required_int(std::string_view key) const;
    std::string required_string(std::string_view key) const;
    std::int64_t int_or(std::string_view key, std::int64_t fallback) const;
    std::string string_or(std::string_view key, std::string fallback) const;
    std::vector<std::string> strings_or_empty(std::string_view key) const;
    std::vector<std::int64_t> ints_or_empty(std::string_view key) const;
    // The nested object, named "<where>.<key>", or nullopt when the key is missing or null.
    std::optional<AnswerObject> object_or_none(std::string_view key) const;
    // The elements of the array, none when the key is missing or null.
    const boost::json::array& array_or_empty(std::string_view key) const;
    // Element `index` of array_or_empty(key) as an object, named "<where>.<key>[<index>]".
    AnswerObject element(std::string_view key, std::size_t index) const;

    [[noreturn]] void fail(std::string_view key, std::string_view problem) const;

private:
    // How the object is named: the list's name and the element's index at the top; below, the
    // key of the member (kept in the parent's storage) and, for an element of it, the index.
    struct Name {
        const AnswerObject* parent;
        std::string_view text;
        std::optional<std::size_t> index;
    };
    AnswerObject(const boost::json::value& value, Name name);
    static std::string where(const Name& name);

    std::int64_t to_int(std::string_view key, const boost::json::value& value) const;
    std::string to_string(std::string_view key, const boost::json::value& value) const;

    Name name_;
    const boost::json::object& object_;
};

}  // namespace wayfold::net
