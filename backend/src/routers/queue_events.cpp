#include "routers/queue_events.hpp"

#include "json/writer.hpp"

#include <boost/json/object.hpp>

namespace wayfold::queue {

namespace bj = boost::json;

namespace {

std::string event(const bj::object& members) { return "data: " + json::write(members, json::event_style) + "\n\n"; }

}  // namespace

std::int64_t progress_percent(std::int64_t copied, std::int64_t total) {
    if (total == 0) return 0;
    // Exact integer rounding: a tie is a tie, whatever floating point would make of it.
    const std::int64_t scaled = copied * 100;
    std::int64_t quotient = scaled / total;
    const std::int64_t twice_rest = 2 * (scaled % total);
    if (twice_rest > total || (twice_rest == total && quotient % 2 != 0)) ++quotient;
    return quotient;
}

std::string start_event(const CopyItem& item) {
    return event({{"type", "start"}, {"id", item.id}, {"label", item.label}});
}

std::string progress_event(std::string_view id, std::int64_t percent) {
    return event({{"type", "progress"}, {"id", id}, {"percent", percent}});
}

std::string verify_event(std::string_view id) { return event({{"type", "verify"}, {"id", id}}); }

std::string outcome_event(std::string_view id, const services::CopyResult& result) {
    if (result.skipped) return event({{"type", "skipped"}, {"id", id}});
    if (result.success) return event({{"type", "done"}, {"id", id}});
    return event({{"type", "error"}, {"id", id}, {"message", result.error}});
}

std::string complete_event() { return event({{"type", "complete"}}); }

}  // namespace wayfold::queue
