// One object of a server's JSON answer, read with the rules the clients share: a required member
// that is missing, or any member of the wrong type, fails the whole answer (UnexpectedAnswer); a
// member with a fall-back takes it when the key is missing or null.
#pragma once
#include <boost/json/value.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace wayfold::net {

class AnswerObject {
public:
    // `where` names the object in failure texts, e.g. "Radarr movie list, element 3".
    AnswerObject(const boost::json::value& value, std::string where);

    const boost::json::object& json() const { return object_; }
    const std::string& where() const { return where_; }

    // The member, or nullptr when the key is missing or null.
    const boost::json::value* present(std::string_view key) const;

    std::int64_t required_int(std::string_view key) const;
    std::string required_string(std::string_view key) const;
    std::int64_t int_or(std::string_view key, std::int64_t fallback) const;
    std::string string_or(std::string_view key, std::string fallback) const;
    std::vector<std::string> strings_or_empty(std::string_view key) const;
    std::vector<std::int64_t> ints_or_empty(std::string_view key) const;
    // The nested object, or nullopt when the key is missing or null.
    std::optional<AnswerObject> object_or_none(std::string_view key) const;
    // The elements of the array, none when the key is missing or null.
    const boost::json::array& array_or_empty(std::string_view key) const;

    [[noreturn]] void fail(std::string_view key, std::string_view problem) const;

private:
    std::int64_t to_int(std::string_view key, const boost::json::value& value) const;
    std::string to_string(std::string_view key, const boost::json::value& value) const;

    const boost::json::object& object_;
    std::string where_;
};

// The elements of a whole answer that must be a JSON array.
const boost::json::array& answer_array(const boost::json::value& value, std::string_view what);

}  // namespace wayfold::net
