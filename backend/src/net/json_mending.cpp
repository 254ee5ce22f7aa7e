#include "net/json_mending.hpp"

#include <cstring>

namespace wayfold::net {

namespace {

constexpr std::string_view BYTE_ORDER_MARK = "\xEF\xBB\xBF";
constexpr std::string_view REPLACEMENT = "\\ufffd";  // U+FFFD, as an escape the parser decodes
constexpr std::size_t ESCAPE_SIZE = 6;               // "\uXXXX"

constexpr std::uint64_t ONES = 0x0101010101010101;

// A high bit in each byte of `word` that is `stop`.
template <char stop>
constexpr std::uint64_t bytes_of(std::uint64_t word) {
    const std::uint64_t x = word ^ (ONES * static_cast<unsigned char>(stop));
    return (x - ONES) & ~x & 0x8080808080808080;
}

// The first of the bytes `stops` that end a run of plain text from `at` on, or `end`: the run is
// copied as it is, in one go. Plain text runs long (blank space, long texts), and is looked at
// eight bytes at a time.
template <char... stops>
const char* skip_plain(const char* at, const char* end) {
    while (end - at >= 8) {
        std::uint64_t word;
        std::memcpy(&word, at, 8);
        if ((bytes_of<stops>(word) | ...)) break;
        at += 8;
    }
    while (at < end && ((*at != stops) && ...)) ++at;
    return at;
}

int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

bool is_high(std::uint32_t code) { return code >= 0xD800 && code <= 0xDBFF; }
bool is_low(std::uint32_t code) { return code >= 0xDC00 && code <= 0xDFFF; }

}  // namespace

void JsonMender::mend(std::string_view piece, std::string& out) {
    const char* at = piece.data();
    const char* const end = at + piece.size();
    while (at < end) {
        const bool between = state_ == State::outside || state_ == State::swallow;
        if (between || state_ == State::in_string || state_ == State::swallow_string) {
            const char* run = at;
            at = between ? skip_plain<'"', '[', ']', '{', '}'>(at, end) : skip_plain<'"', '\\'>(at, end);
            if (state_ == State::outside || state_ == State::in_string) out.append(run, at);
            if (at == end) break;
        }
        if (step(*at, out)) ++at;
    }
}

void JsonMender::finish(std::string& out) {
    // Only a mark's first bytes go out; a text that ends inside a string is cut short anyway.
    if (state_ == State::start) out += held_;
    held_.clear();
}

bool JsonMender::step(char c, std::string& out) {
    switch (state_) {
        case State::start:
            if (held_.size() < BYTE_ORDER_MARK.size() && c == BYTE_ORDER_MARK[held_.size()]) {
                held_ += c;
                if (held_.size() == BYTE_ORDER_MARK.size()) {
                    held_.clear();
                    state_ = State::outside;
                }
                return true;
            }
            return let_go(held_, State::outside, out);
        case State::outside:
            if (c == '"') {
                state_ = State::in_string;
            } else if (c == '[' || c == '{') {
                if (depth_ == MAX_DEPTH) {
                    state_ = State::swallow;
                    swallowed_ = 1;
                    return true;
                }
                ++depth_;
            } else if ((c == ']' || c == '}') && depth_ > 0) {
                --depth_;
            }
            out += c;
            return true;
        case State::in_string:
            if (c == '\\') {
                held_ = c;
                state_ = State::escape;
                return true;
            }
            if (c == '"') state_ = State::outside;
            out += c;
            return true;
        case State::escape:
            if (c == 'u') return hold(c, State::hex);
            state_ = State::in_string;
            if (std::string_view("\"\\/bfnrt").find(c) != std::string_view::npos) {
                out += held_;
                out += c;
                held_.clear();
                return true;
            }
            // An escape JSON does not have: the letter after it stays text.
            return let_go(REPLACEMENT, State::in_string, out);
        case State::hex:
        case State::high_hex: {
            const int digit = hex_digit(c);
            if (digit < 0) {
                // Too few digits: the escape, and a high surrogate before it, are no character.
                if (state_ == State::high_hex) out += REPLACEMENT;
                return let_go(REPLACEMENT, State::in_string, out);
            }
            held_ += c;
            code_ = code_ * 16 + static_cast<std::uint32_t>(digit);
            if (held_.size() % ESCAPE_SIZE == 0) escape_complete(out);
            return true;
        }
        case State::after_high:
            if (c == '\\') return hold(c, State::high_backslash);
            return let_go(REPLACEMENT, State::in_string, out);
        case State::high_backslash:
            if (c == 'u') return hold(c, State::high_hex);
            out += REPLACEMENT;
            held_ = "\\";
            state_ = State::escape;
            return false;
        case State::swallow:
            if (c == '"')
                state_ = State::swallow_string;
            else if (c == '[' || c == '{')
                ++swallowed_;
            else if ((c == ']' || c == '}') && --swallowed_ == 0) {
                out += "null";
                state_ = State::outside;
            }
            return true;
        case State::swallow_string:
            if (c == '"') state_ = State::swallow;
            if (c == '\\') state_ = State::swallow_escape;
            return true;
        case State::swallow_escape: state_ = State::swallow_string; return true;
    }
    return true;
}

// `c` is held with what was, until `next` decides what they are.
bool JsonMender::hold(char c, State next) {
    held_ += c;
    code_ = 0;
    state_ = next;
    return true;
}

// What is held goes out as `text`, and the byte at hand is looked at again in `next`.
bool JsonMender::let_go(std::string_view text, State next, std::string& out) {
    out += text;
    held_.clear();
    state_ = next;
    return false;
}

// The last four digits of a \u escape are in: a character goes out as it came, a surrogate
// without its other half as U+FFFD, and a high one waits for what follows it.
void JsonMender::escape_complete(std::string& out) {
    const bool after_high = state_ == State::high_hex;
    state_ = State::in_string;
    if (after_high && is_low(code_)) {
        out += held_;
        held_.clear();
        return;
    }
    if (after_high) {
        out += REPLACEMENT;
        held_.erase(0, ESCAPE_SIZE);
    }
    if (is_low(code_)) {
        out += REPLACEMENT;
        held_.clear();
    } else if (is_high(code_)) {
        state_ = State::after_high;
    } else {
        out += held_;
        held_.clear();
    }
}

}  // namespace wayfold::net
