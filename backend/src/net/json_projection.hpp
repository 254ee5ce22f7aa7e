// Reads a large JSON list keeping only the members a client uses, one element at a time as the
// bytes arrive. A server's whole library comes in one answer; building the full document would
// cost several times its size in memory and most of the time, while the records need a few
// members of each object, and reading each element as soon as it is complete leaves next to
// nothing to do once the last byte is in.
#pragma once
#include <boost/system/error_code.hpp>

#include <bit>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace wayfold::net {

// What to keep of a value. Arrays are transparent: the shape applies to each element. An object
// keeps the listed members (with their own shapes) and drops the rest; a shape without members
// keeps the whole value.
class Shape {
public:
    Shape() = default;  // keep everything
    Shape(std::initializer_list<std::pair<std::string_view, Shape>> members);

    // An object of this shape also remembers whether it had members at all, so that an object
    // whose members were all dropped is not taken for an empty one (see KeptValue::had_members).
    Shape& noting_size() {
        note_size_ = true;
        return *this;
    }

    const Shape* member(std::string_view key) const;
    std::size_t longest_key() const { return longest_key_; }
    bool keeps_all() const { return members_.empty(); }
    bool notes_size() const { return note_size_; }

private:
    std::vector<std::pair<std::string, Shape>> members_;
    std::uint64_t lengths_ = 0;  // bit n set: a member's key is n bytes long (n < 64)
    std::size_t longest_key_ = 0;
    bool note_size_ = false;
};

// A value kept of an answer (see ListParser), in a list where a container is followed by its
// contents and a member's key is kept with its value.
struct KeptNode {
    enum class Kind : std::uint8_t { null, boolean, int64, uint64, real, string, array, object };
    Kind kind = Kind::null;
    bool had_members = false;
    std::uint32_t extent = 1;  // nodes of the value, itself included
    std::uint32_t size = 0;    // a container's elements or members; a string's bytes
    std::uint32_t key_at = 0;  // in the element's characters
    std::uint32_t key_size = 0;
    std::uint64_t value = 0;  // a string's place in the characters, or a scalar's bits
};

// One element as a ListParser keeps it, in storage used again for the next one.
struct KeptElement {
    std::vector<KeptNode> nodes;
    std::string chars;
};

// A value of an element as a ListParser kept it: a view into the element, valid while the element
// is handed on.
class KeptValue {
public:
    using Kind = KeptNode::Kind;
    class Iterator;

    KeptValue(const KeptElement& element, std::size_t node) : element_(&element), node_(node) {}

    Kind kind() const { return node().kind; }
    bool is_null() const { return kind() == Kind::null; }
    bool is_bool() const { return kind() == Kind::boolean; }
    bool is_string() const { return kind() == Kind::string; }
    bool is_array() const { return kind() == Kind::array; }
    bool is_object() const { return kind() == Kind::object; }

    bool get_bool() const { return node().value != 0; }
    std::int64_t get_int64() const { return std::bit_cast<std::int64_t>(node().value); }
    std::uint64_t get_uint64() const { return node().value; }
    double get_double() const { return std::bit_cast<double>(node().value); }
    std::string_view get_string() const { return {element_->chars.data() + node().value, node().size}; }

    // Of an array or object: the elements, or members, kept, in order.
    std::size_t size() const { return node().size; }
    Iterator begin() const;
    Iterator end() const;
    // Of the value of a member: its key.
    std::string_view key() const { return {element_->chars.data() + node().key_at, node().key_size}; }
    // Of an object: the member's value; of a key given twice, the last.
    std::optional<KeptValue> member(std::string_view key) const;
    // Of an object: whether the object in the answer had any member, also one that was dropped
    // when its shape notes its size.
    bool had_members() const { return node().had_members; }

private:
    const KeptNode& node() const { return element_->nodes[node_]; }

    const KeptElement* element_;
    std::size_t node_;
};

class KeptValue::Iterator {
public:
    KeptValue operator*() const { return {*element_, node_}; }
    Iterator& operator++() {
        node_ += element_->nodes[node_].extent;
        return *this;
    }
    bool operator==(const Iterator& other) const { return node_ == other.node_; }

private:
    friend class KeptValue;
    Iterator(const KeptElement& element, std::size_t node) : element_(&element), node_(node) {}

    const KeptElement* element_;
    std::size_t node_;
};

inline KeptValue::Iterator KeptValue::begin() const { return {*element_, node_ + 1}; }
inline KeptValue::Iterator KeptValue::end() const { return {*element_, node_ + node().extent}; }

// Keys of one object mostly differ in length or in their first byte: both are cheaper to compare
// than the whole key.
inline bool same_key(std::string_view a, std::string_view b) {
    return a.size() == b.size() && (a.empty() || (a.front() == b.front() && a == b));
}

inline std::optional<KeptValue> KeptValue::member(std::string_view key) const {
    std::optional<KeptValue> found;
    for (const KeptValue value : *this)
        if (same_key(value.key(), key)) found = value;
    return found;
}

// The most a ListParser keeps, counted in the bytes its kept values take (their nodes and
// characters): of one element, and of all the elements of a list together. A real element keeps
// a few KiB; without a bound, one hostile member kept whole (a list of millions of short texts)
// would cost many times its size.
struct KeptLimits {
    std::size_t element = std::size_t(1) << 20;
    std::uint64_t list = std::uint64_t(256) << 20;
};

// Parses a document given in pieces that must be a JSON array, and hands each element, kept as
// far as `element_shape` reaches, to `element` as soon as the element is complete. The element
// lives only during the call. The text is read leniently where that costs nothing (JsonMender):
// a byte-order mark, \u escapes that are no UTF-16 (read as U+FFFD), containers nested deeper
// than JsonMender::MAX_DEPTH (read as null). Failures keep the order a reading of the whole
// document would give them: a text that is not JSON raises UnexpectedAnswer naming `what` from
// write() at once, or from finish() when it ends early, and so do kept values beyond `limits`;
// then a document that is not an array; then the first exception `element` threw, after which no
// element is handed on but the text is still checked.
class ListParser {
public:
    using Element = std::function<void(const KeptValue& element, std::size_t index)>;

    ListParser(const Shape& element_shape, std::string what, Element element, KeptLimits limits = {});
    ~ListParser();
    void write(std::string_view piece);
    void finish();

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// The text of a failure of JSON syntax, the same whatever pieces the text arrived in.
std::string json_failure_text(boost::system::error_code ec);

}  // namespace wayfold::net
