// Mends, on the way into the list parser, what Boost.JSON refuses in an answer although a reading
// can take it at no cost: a byte-order mark at the start, a \u escape that is no UTF-16 (a lone
// surrogate, as a .NET string cut inside an emoji gives, or missing hex digits), and nesting
// deeper than any kept member goes. The text is mended byte by byte, the same in any pieces.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace wayfold::net {

class JsonMender {
public:
    // No shape keeps anything this deep: a container that would open deeper reads as null, its
    // contents never parsed (the parser recurses per level, so a hostile depth must stop here).
    static constexpr std::size_t MAX_DEPTH = 64;

    // The mended text of `piece`: the piece itself when nothing in it changes, as in nearly every
    // answer, and otherwise a view of the mender's own copy, valid until the next call. The bytes
    // of an escape not yet complete are held until the next piece decides what they are.
    std::string_view mend(std::string_view piece);
    // The end of the text: what is still held goes out as it came.
    std::string finish();

private:
    enum class State : std::uint8_t {
        start,           // before the first byte that is not part of a byte-order mark
        outside,         // between strings
        in_string,       // in a string
        escape,          // after a backslash
        hex,             // in the digits of a \u escape
        after_high,      // after a complete high surrogate escape, held
        high_backslash,  // after a high surrogate and a backslash
        high_hex,        // in the digits of the escape after a high surrogate
        swallow,         // in a container too deep to parse, between strings
        swallow_string,  // in a string of such a container
        swallow_escape,  // after a backslash in such a string
    };
    // Handles the byte at at_, one that is not plain text in its state; false when it is to be
    // looked at again in the state it left.
    bool step(char c);
    bool hold(char c, State next);
    bool let_go(std::string_view text, State next);
    void escape_complete();

    // The mended text differs from the piece at `at`: `consumed` bytes from there are replaced by
    // `text`.
    void change(const char* at, std::size_t consumed, std::string_view text);
    void drop() { change(at_, 1, {}); }                        // the byte at hand does not pass
    void put(std::string_view text) { change(at_, 0, text); }  // `text` goes out before it
    void put_after(std::string_view text) { change(at_ + 1, 0, text); }

    State state_ = State::start;
    std::string held_;           // a partial byte-order mark, or an escape (two after a high surrogate)
    std::uint32_t code_ = 0;     // of the escape being read
    std::size_t depth_ = 0;      // open containers the parser sees
    std::size_t swallowed_ = 0;  // open containers of the one read as null

    // The piece being mended: where it begins, the byte at hand, and once a change made a copy
    // of it (`copying_`), the copy and where the piece passes on as it is again.
    const char* piece_ = nullptr;
    const char* at_ = nullptr;
    const char* kept_from_ = nullptr;
    bool copying_ = false;
    std::string mended_;
};

}  // namespace wayfold::net
