// Reads a large JSON answer keeping only the members a client uses. A server's whole library
// comes in one answer; building the full document would cost several times its size in memory
// and most of the time, while the records need a few members of each object.
#pragma once
#include <boost/json/value.hpp>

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

// Parses a document given in pieces, keeping only what the shape keeps. Throws UnexpectedAnswer
// naming `what` as soon as the text is not JSON.
class ProjectionParser {
public:
    ProjectionParser(const Shape& shape, std::string what);
    ~ProjectionParser();
    void write(std::string_view piece);
    boost::json::value finish();  // also throws when the document is incomplete

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// Parses `text` and returns the value with only what `shape` keeps. Throws UnexpectedAnswer
// naming `what` when the text is not JSON.
boost::json::value parse_projected(std::string_view text, const Shape& shape, std::string_view what);

// For an object read with a size-noting shape: whether the original object had any member.
bool had_members(const boost::json::object& object);

}  // namespace wayfold::net
