// One object of a server's JSON answer, read with the rules the clients share: a required member
// that is missing, or any member of the wrong type, fails the whole answer (UnexpectedAnswer); a
// member with a fall-back takes it when the key is missing or null.
#pragma once
#include "net/json_projection.hpp"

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
    AnswerObject(const KeptValue& value, const std::string& what, std::size_t index);

    // Built only when asked for: most objects never fail. A nested object names itself through
    // the object it was read from, which must outlive it.
    std::string where() const;

    // The member, also when null.
    std::optional<KeptValue> member(std::string_view key) const { return object_.member(key); }
    // The member, or nullopt when the key is missing or null.
    std::optional<KeptValue> present(std::string_view key) const;
    // Whether the object had any member in the answer (see Shape::noting_size).
    bool had_members() const { return object_.had_members(); }

    std::int64_t required_int(std::string_view key) const;
    std::string required_string(std::string_view key) const;
    std::int64_t int_or(std::string_view key, std::int64_t fallback) const;
    std::string string_or(std::string_view key, std::string fallback) const;
    std::vector<std::string> strings_or_empty(std::string_view key) const;
    std::vector<std::int64_t> ints_or_empty(std::string_view key) const;
    // The nested object, named "<where>.<key>", or nullopt when the key is missing or null.
    std::optional<AnswerObject> object_or_none(std::string_view key) const;
    // The elements of the list `key`, none when the key is missing or null, each read as an
    // object named "<where>.<key>[<index>]" only once it is reached.
    class Objects;
    Objects objects(std::string_view key) const;

    [[noreturn]] void fail(std::string_view key, std::string_view problem) const;

private:
    // How the object is named: the list's name and the element's index at the top; below, the
    // key of the member (kept in the element) and, for an element of it, the index.
    struct Name {
        const AnswerObject* parent;
        std::string_view text;
        std::optional<std::size_t> index;
    };
    AnswerObject(const KeptValue& value, Name name);
    static std::string where(const Name& name);

    std::optional<KeptValue> array_or_none(std::string_view key) const;
    std::int64_t to_int(std::string_view key, const KeptValue& value) const;
    std::string to_string(std::string_view key, const KeptValue& value) const;

    Name name_;
    KeptValue object_;
};

class AnswerObject::Objects {
public:
    class Iterator {
    public:
        AnswerObject operator*() const { return AnswerObject(*at_, Name{parent_, key_, index_}); }
        Iterator& operator++() {
            ++at_;
            ++index_;
            return *this;
        }
        bool operator==(const Iterator& other) const { return at_ == other.at_; }

    private:
        friend class Objects;
        Iterator(const AnswerObject* parent, std::string_view key, KeptValue::Iterator at)
            : parent_(parent), key_(key), at_(at) {}

        const AnswerObject* parent_;
        std::string_view key_;
        KeptValue::Iterator at_;
        std::size_t index_ = 0;
    };

    Iterator begin() const { return {parent_, list_ ? list_->key() : "", list_ ? list_->begin() : end_}; }
    Iterator end() const { return {parent_, "", end_}; }

private:
    friend class AnswerObject;
    Objects(const AnswerObject* parent, std::optional<KeptValue> list)
        : parent_(parent), list_(list), end_(list ? list->end() : parent->object_.end()) {}

    const AnswerObject* parent_;
    std::optional<KeptValue> list_;
    KeptValue::Iterator end_;
};

}  // namespace wayfold::net
