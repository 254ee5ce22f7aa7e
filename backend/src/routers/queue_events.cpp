/*
 * Turns the steps of a copy batch into server-sent event text. Each builder fills a small
 * described struct, and one template writes it as JSON behind "data: " and closes it with the
 * blank line that ends an event. The structs hold string views into the caller's strings, which is
 * enough because the text is finished before the builder returns. Nothing is shared between calls.
 */
#include "routers/queue_events.hpp"

#include "json/writer.hpp"

#include <boost/describe.hpp>

namespace wayfold::queue {

namespace {

// Each event's members in their wire order.
struct StartEvent {
    std::string_view type, id, label;
};
BOOST_DESCRIBE_STRUCT(StartEvent, (), (type, id, label))

struct ProgressEvent {
    std::string_view type, id;
    std::int64_t percent = 0;
};
BOOST_DESCRIBE_STRUCT(ProgressEvent, (), (type, id, percent))

struct ItemEvent {
    std::string_view type, id;
};
BOOST_DESCRIBE_STRUCT(ItemEvent, (), (type, id))

struct ErrorEvent {
    std::string_view type, id, message;
};
BOOST_DESCRIBE_STRUCT(ErrorEvent, (), (type, id, message))

struct CompleteEvent {
    std::string_view type;
};
BOOST_DESCRIBE_STRUCT(CompleteEvent, (), (type))

struct StoppedEvent {
    std::string_view type, stopped;
};
BOOST_DESCRIBE_STRUCT(StoppedEvent, (), (type, stopped))

template <class Event>
std::string event(const Event& members) {
    return "data: " + json::write(members, json::event_style) + "\n\n";
}

}  // namespace

std::int64_t progress_percent(std::int64_t copied, std::int64_t total) {
    if (total == 0) return 0;
    // Exact integer rounding: a tie is a tie, whatever floating point would make of it.
    const std::int64_t scaled = copied * 100;
    // Integer division drops the fraction, and the remainder decides the rounding. For 2 of 3, 200
    // / 3 gives 66 with 2 left; twice 2 exceeds 3, so the result is 67.
    std::int64_t quotient = scaled / total;
    const std::int64_t twice_rest = 2 * (scaled % total);
    // An exact half moves only an odd quotient: 1 of 8 is 12.5 and stays 12, while 3 of 8 is 37.5
    // and becomes 38.
    if (twice_rest > total || (twice_rest == total && quotient % 2 != 0)) ++quotient;
    return quotient;
}

std::string start_event(const CopyItem& item) { return event(StartEvent{"start", item.id, item.label}); }

std::string progress_event(std::string_view id, std::int64_t percent) {
    return event(ProgressEvent{"progress", id, percent});
}

std::string verify_event(std::string_view id) { return event(ItemEvent{"verify", id}); }

std::string outcome_event(std::string_view id, const services::ItemResult& result) {
    switch (result.outcome) {
        case services::Outcome::skipped: return event(ItemEvent{"skipped", id});
        case services::Outcome::copied: return event(ItemEvent{"done", id});
        // Any outcome other than skipped or copied is reported as an error with its message.
        default: return event(ErrorEvent{"error", id, result.message});
    }
}

std::string complete_event(const std::optional<std::string>& stopped) {
    if (stopped) return event(StoppedEvent{"complete", *stopped});
    return event(CompleteEvent{"complete"});
}

}  // namespace wayfold::queue
