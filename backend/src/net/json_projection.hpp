// Reads a large JSON list keeping only the members a client uses, one element at a time as the
// bytes arrive. A server's whole library comes in one answer; building the full document would
// cost several times its size in memory and most of the time, while the records need a few
// members of each object, and reading each element as soon as it is complete leaves next to
// nothing to do once the last byte is in.
#pragma once
#include <boost/json/value.hpp>

#include <cstddef>
#include <functional>
#include <initializer_list>
#include <memory>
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
    // whose members were all dropped is not taken for an empty one (see had_members).
    Shape& noting_size() {
        note_size_ = true;
        return *this;
    }

    const Shape* member(std::string_view key) const;
    bool keeps_all() const { return members_.empty(); }
    bool notes_size() const { return note_size_; }

private:
    std::vector<std::pair<std::string, Shape>> members_;
    bool note_size_ = false;
};

// Parses a document given in pieces that must be a JSON array, and hands each element, kept as
// far as `element_shape` reaches, to `element` as soon as the element is complete. The element
// lives only during the call. Failures keep the order a reading of the whole document would give
// them: a text that is not JSON raises UnexpectedAnswer naming `what` from write() at once, or
// from finish() when it ends early; then a document that is not an array; then the first
// exception `element` threw, after which no element is handed on but the text is still checked.
class ListParser {
public:
    using Element = std::function<void(const boost::json::value& element, std::size_t index)>;

    ListParser(const Shape& element_shape, std::string what, Element element);
    ~ListParser();
    void write(std::string_view piece);
    void finish();

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// For an object read with a size-noting shape: whether the original object had any member.
bool had_members(const boost::json::object& object);

}  // namespace wayfold::net
