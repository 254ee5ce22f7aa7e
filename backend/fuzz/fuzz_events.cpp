// The event writer: whatever the id, label or message, every event is one line of ASCII JSON
// framed by "data: " and an empty line, and reads back to the texts it was given.
#include "fuzz_support.hpp"
#include "services/queue/queue_events.hpp"

#include <boost/json.hpp>

#include <algorithm>
#include <cstdio>
#include <cstring>

using namespace wayfold;
namespace bj = boost::json;

namespace {

// Checks one event's frame and body, then hands back the parsed object so the caller can compare
// its fields with what went in. A broken rule aborts inside, so a returned object has passed them.
bj::object check_frame(const std::string& event) {
    fuzz::require(event.starts_with("data: ") && event.ends_with("\n\n"), "an event without its frame");
    // Drops the 6 bytes of "data: " and the 2 closing line feeds. The prefix ends in a space, so
    // it cannot overlap the suffix: an event that passed has at least 8 bytes and the subtraction
    // cannot wrap.
    const std::string_view body(event.data() + 6, event.size() - 8);
    for (const char c : body) {
        // The cast matters where char is signed: byte 0xC3 would be negative there and pass as
        // below 0x80.
        fuzz::require(static_cast<unsigned char>(c) < 0x80, "a byte outside ASCII");
        fuzz::require(c != '\n' && c != '\r', "a line break inside an event");
    }
    boost::system::error_code ec;
    bj::value value = bj::parse(body, ec);
    if (ec || !value.is_object()) {
        std::fprintf(stderr, "event: %s\nreading it: %s\n", event.c_str(), ec.message().c_str());
        fuzz::broken("an event that is not a JSON object");
    }
    return std::move(value.as_object());
}

// Boost.JSON writes a text's bytes as they are and refuses malformed UTF-8 when reading them back.
bool valid_utf8(const std::string& text) {
    boost::system::error_code ec;
    (void)bj::parse(bj::serialize(bj::string(text)), ec);
    return !ec;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, std::size_t size) {
    // The fourth part keeps further separators, so the raw number bytes may contain 0x1f.
    const auto parts = fuzz::split(data, size, 4);
    const queue::CopyItem item{parts[0], parts[1], "", "", ""};
    const bj::object start = check_frame(queue::start_event(item));
    // Malformed UTF-8 has no exact text to compare with; the frame has been checked by now
    // whatever the bytes.
    if (valid_utf8(parts[0]) && valid_utf8(parts[1])) {
        fuzz::require(start.at("id").as_string() == parts[0], "the id changed on the wire");
        fuzz::require(start.at("label").as_string() == parts[1], "the label changed on the wire");
    }
    const bj::object failed =
        check_frame(queue::outcome_event(item.id, services::ItemResult{services::Outcome::failed, parts[2]}));
    if (valid_utf8(parts[2]))
        fuzz::require(failed.at("message").as_string() == parts[2], "the message changed on the wire");
    check_frame(queue::outcome_event(item.id, services::ItemResult{services::Outcome::copied, {}}));
    const bj::object complete = check_frame(queue::complete_event(parts[2]));
    if (valid_utf8(parts[2]))
        fuzz::require(complete.at("stopped").as_string() == parts[2], "the stop reason changed on the wire");

    std::int64_t numbers[2] = {0, 0};
    // At most 16 bytes are copied; a shorter part leaves the remaining bytes zero.
    std::memcpy(numbers, parts[3].data(), std::min(parts[3].size(), sizeof numbers));
    const std::int64_t total = numbers[1] & ((std::int64_t(1) << 50) - 1);
    // The masks clear the sign, and the remainder keeps copied within 0 to total: with total 4, a
    // first number of 13 gives 13 % 5 = 3.
    const std::int64_t copied = total == 0 ? 0 : (numbers[0] & ((std::int64_t(1) << 50) - 1)) % (total + 1);
    const std::int64_t percent = queue::progress_percent(copied, total);
    fuzz::require(percent >= 0 && percent <= 100, "a percentage outside 0 to 100");
    check_frame(queue::progress_event(item.id, percent));
    return 0;
}
