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

    // Appends the mended text of `piece` to `out`. The bytes of an escape not yet complete are
    // held until the next piece decides what they are.
    void mend(std::string_view piece, std::string& out);
    // The end of the text: what is still held goes out as it came.
    void finish(std::string& out);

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
    // Handles one byte that is not plain text in its state; false when the byte is to be looked at
    // again in the state it left.
    bool step(char c, std::string& out);
    bool hold(char c, State next);
    bool let_go(std::string_view text, State next, std::string& out);
    void escape_complete(std::string& out);

    State state_ = State::start;
    std::string held_;           // a partial byte-order mark, or an escape (two after a high surrogate)
    std::uint32_t code_ = 0;     // of the escape being read
    std::size_t depth_ = 0;      // open containers the parser sees
    std::size_t swallowed_ = 0;  // open containers of the one read as null
};

}  // namespace wayfold::net
