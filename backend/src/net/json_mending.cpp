#include "net/json_mending.hpp"

#include <array>
#include <bit>
#include <cstring>
#include <optional>

namespace wayfold::net {

namespace {

constexpr std::string_view BYTE_ORDER_MARK = "\xEF\xBB\xBF";
constexpr std::string_view REPLACEMENT = "\\ufffd";  // U+FFFD, as an escape the parser decodes
constexpr std::size_t ESCAPE_SIZE = 6;               // "\uXXXX"

// The bytes that end a run of plain text, between strings and in one: the rest passes as it is.
using Stops = std::array<bool, 256>;
constexpr Stops stops(std::string_view bytes) {
    Stops table{};
    for (const char c : bytes) table[static_cast<unsigned char>(c)] = true;
    return table;
}
constexpr Stops BETWEEN_STRINGS = stops("\"[]{}");
constexpr Stops IN_STRING = stops("\"\\");

const char* skip_plain(const char* at, const char* end, const Stops& stops) {
    while (at < end && !stops[static_cast<unsigned char>(*at)]) ++at;
    return at;
}

// A high bit in each byte of `word` that is `byte`, and maybe in bytes after one: the lowest is
// always the first such byte.
constexpr std::uint64_t bytes_equal(std::uint64_t word, char byte) {
    constexpr std::uint64_t ones = 0x0101010101010101;
    const std::uint64_t x = word ^ (ones * static_cast<unsigned char>(byte));
    return (x - ones) & ~x & 0x8080808080808080;
}

// As skip_plain, eight bytes at a time: for texts, which run long (an overview, a path). Between
// strings the runs are short, and a byte at a time is quicker there.
template <char... stops>
const char* skip_to(const char* at, const char* end) {
    if constexpr (std::endian::native == std::endian::little) {
        while (end - at >= 8) {
            std::uint64_t word;
            std::memcpy(&word, at, 8);
            if (const std::uint64_t found = (bytes_equal(word, stops) | ...))
                return at + (std::countr_zero(found) >> 3);
            at += 8;
        }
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

// A valid escape wholly in [at, end): its length, or 0 when it is not, or not wholly there.
std::size_t whole_escape(const char* at, const char* end) {
    if (end - at < 2) return 0;
    if (std::string_view("\"\\/bfnrt").find(at[1]) != std::string_view::npos) return 2;
    const auto code_at = [&](const char* escape) -> std::optional<std::uint32_t> {
        if (end - escape < static_cast<std::ptrdiff_t>(ESCAPE_SIZE) || escape[0] != '\\' || escape[1] != 'u')
            return std::nullopt;
        std::uint32_t code = 0;
        for (int i = 2; i < 6; ++i) {
            const int digit = hex_digit(escape[i]);
            if (digit < 0) return std::nullopt;
            code = code * 16 + static_cast<std::uint32_t>(digit);
        }
        return code;
    };
    const auto code = code_at(at);
    if (!code || is_low(*code)) return 0;
    if (!is_high(*code)) return ESCAPE_SIZE;
    const auto low = code_at(at + ESCAPE_SIZE);
    return low && is_low(*low) ? 2 * ESCAPE_SIZE : 0;
}

}  // namespace

std::string_view JsonMender::mend(std::string_view piece) {
    const char* const end = piece.data() + piece.size();
    piece_ = kept_from_ = piece.data();
    copying_ = false;
    // Between strings and in them, where nearly all of an answer is, in a loop of its own that
    // keeps its state at hand.
    const char* at = piece.data();
    while (at < end) {
        if (state_ == State::outside || state_ == State::in_string) {
            bool in_string = state_ == State::in_string;
            std::size_t depth = depth_;
            while (true) {
                if (in_string) {
                    if ((at = skip_to<'"', '\\'>(at, end)) == end) break;
                    if (*at == '\\') {
                        // Nearly every escape is whole in its piece and good: it passes as it is.
                        const std::size_t length = whole_escape(at, end);
                        if (length == 0) break;
                        at += length;
                        continue;
                    }
                    in_string = false;
                } else {
                    if ((at = skip_plain(at, end, BETWEEN_STRINGS)) == end) break;
                    const char c = *at;
                    if (c == '"') {
                        in_string = true;
                    } else if (c == '[' || c == '{') {
                        if (depth == MAX_DEPTH) break;
                        ++depth;
                    } else if (depth > 0) {
                        --depth;
                    }
                }
                ++at;
            }
            state_ = in_string ? State::in_string : State::outside;
            depth_ = depth;
            if (at == end) break;
        }
        // The rest, byte by byte.
        at_ = at;
        if (state_ == State::swallow || state_ == State::swallow_string) {
            at_ = skip_plain(at, end, state_ == State::swallow ? BETWEEN_STRINGS : IN_STRING);
            change(at, static_cast<std::size_t>(at_ - at), {});
        }
        if (at_ < end && step(*at_)) ++at_;
        at = at_;
    }
    if (!copying_) return piece;
    mended_.append(kept_from_, end);
    return mended_;
}

std::string JsonMender::finish() {
    // Only a mark's first bytes go out; a text that ends inside a string is cut short anyway.
    std::string rest = state_ == State::start ? held_ : std::string();
    held_.clear();
    return rest;
}

void JsonMender::change(const char* at, std::size_t consumed, std::string_view text) {
    if (consumed == 0 && text.empty()) return;
    if (copying_) {
        mended_.append(kept_from_, at);
    } else {
        mended_.assign(piece_, at);
        copying_ = true;
    }
    mended_ += text;
    kept_from_ = at + consumed;
}

// Bytes that pass as they are need nothing done: the piece goes on as it is up to a change.
bool JsonMender::step(char c) {
    switch (state_) {
        case State::start:
            if (held_.size() < BYTE_ORDER_MARK.size() && c == BYTE_ORDER_MARK[held_.size()]) {
                hold(c, State::start);
                if (held_.size() == BYTE_ORDER_MARK.size()) {
                    held_.clear();
                    state_ = State::outside;
                }
                return true;
            }
            return let_go(held_, State::outside);
        case State::outside:
            if (c == '"') {
                state_ = State::in_string;
            } else if (c == '[' || c == '{') {
                if (depth_ == MAX_DEPTH) {
                    drop();
                    state_ = State::swallow;
                    swallowed_ = 1;
                    return true;
                }
                ++depth_;
            } else if ((c == ']' || c == '}') && depth_ > 0) {
                --depth_;
            }
            return true;
        case State::in_string:
            if (c == '\\') return hold(c, State::escape);
            if (c == '"') state_ = State::outside;
            return true;
        case State::escape:
            if (c == 'u') return hold(c, State::hex);
            if (std::string_view("\"\\/bfnrt").find(c) != std::string_view::npos) {
                put(held_);
                held_.clear();
                state_ = State::in_string;
                return true;
            }
            // An escape JSON does not have: the letter after it stays text.
            return let_go(REPLACEMENT, State::in_string);
        case State::hex:
        case State::high_hex: {
            const int digit = hex_digit(c);
            if (digit < 0) {
                // Too few digits: the escape, and a high surrogate before it, are no character.
                if (state_ == State::high_hex) put(REPLACEMENT);
                return let_go(REPLACEMENT, State::in_string);
            }
            hold(c, state_);
            code_ = code_ * 16 + static_cast<std::uint32_t>(digit);
            if (held_.size() % ESCAPE_SIZE == 0) escape_complete();
            return true;
        }
        case State::after_high:
            if (c == '\\') return hold(c, State::high_backslash);
            return let_go(REPLACEMENT, State::in_string);
        case State::high_backslash:
            if (c == 'u') return hold(c, State::high_hex);
            put(REPLACEMENT);
            held_ = "\\";
            state_ = State::escape;
            return false;
        case State::swallow:
            drop();
            if (c == '"')
                state_ = State::swallow_string;
            else if (c == '[' || c == '{')
                ++swallowed_;
            else if ((c == ']' || c == '}') && --swallowed_ == 0) {
                put_after("null");
                state_ = State::outside;
            }
            return true;
        case State::swallow_string:
            drop();
            if (c == '"') state_ = State::swallow;
            if (c == '\\') state_ = State::swallow_escape;
            return true;
        case State::swallow_escape:
            drop();
            state_ = State::swallow_string;
            return true;
    }
    return true;
}

// `c` does not pass as it is but is held with what was, until `next` decides what they are.
bool JsonMender::hold(char c, State next) {
    drop();
    held_ += c;
    if (next != state_) code_ = 0;
    state_ = next;
    return true;
}

// What is held goes out as `text`, and the byte at hand is looked at again in `next`.
bool JsonMender::let_go(std::string_view text, State next) {
    put(text);
    held_.clear();
    state_ = next;
    return false;
}

// The last four digits of a \u escape are in: a character goes out as it came, a surrogate
// without its other half as U+FFFD, and a high one waits for what follows it. The digit at hand
// is held already, so what goes out comes after it.
void JsonMender::escape_complete() {
    const bool after_high = state_ == State::high_hex;
    state_ = State::in_string;
    if (after_high && is_low(code_)) {
        put_after(held_);
        held_.clear();
        return;
    }
    if (after_high) {
        put_after(REPLACEMENT);
        held_.erase(0, ESCAPE_SIZE);
    }
    if (is_low(code_)) {
        put_after(REPLACEMENT);
        held_.clear();
    } else if (is_high(code_)) {
        state_ = State::after_high;
    } else {
        put_after(held_);
        held_.clear();
    }
}

}  // namespace wayfold::net
