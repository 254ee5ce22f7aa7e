/*
 * Turns the steps of copying a batch into server-sent-event text. Each function fills one event
 * record and hands it to event(), which writes the JSON and frames it. The records borrow their
 * texts as views, so the text has to be built before the function returns. Nothing is remembered
 * between calls: the order and numbering of events are the caller's.
 */
#include "services/queue/queue_events.hpp"

#include "core/json/writer.hpp"

#include <cmath>

namespace wayfold::queue {

namespace {

template <class Event>
std::string event(const Event& members) {
    return "data: " + json::write(members, json::event_style) + "\n\n";
}

}  // namespace

std::int64_t progress_percent(std::int64_t copied, std::int64_t total) {
    if (total == 0) return 0;
    // Exact integer rounding: a tie is a tie, whatever floating point would make of it.
    const std::int64_t scaled = copied * 100;
    std::int64_t quotient = scaled / total;
    const std::int64_t twice_rest = 2 * (scaled % total);
    // 3 of 8: 300 / 8 is 37 with 4 left, twice 4 equals the total and 37 is odd, so 38. 1 of 8
    // ties at 12, which is even and stays.
    if (twice_rest > total || (twice_rest == total && quotient % 2 != 0)) ++quotient;
    return quotient;
}

std::string start_event(const CopyItem& item, Seq seq) { return event(StartEvent{{}, item.id, item.label, seq}); }

std::string progress_event(std::string_view id, std::int64_t percent, Seq seq) {
    return event(ProgressEvent{{}, id, percent, std::nullopt, std::nullopt, seq});
}

std::string progress_event(std::string_view id, const services::CopyProgress& progress, Seq seq) {
    ProgressEvent members{{}, id, progress_percent(progress.copied, progress.total), std::nullopt, std::nullopt, seq};
    // Without a pace above zero both members stay unset, even if the copy reported seconds left.
    if (progress.converting && progress.speed > 0) {
        members.speed = std::round(progress.speed * 100) / 100;
        members.seconds_left = progress.seconds_left;
    }
    return event(members);
}

std::string convert_event(std::string_view id, Seq seq) { return event(ConvertEvent{{}, id, seq}); }

std::string verify_event(std::string_view id, Seq seq) { return event(VerifyEvent{{}, id, seq}); }

std::string outcome_event(std::string_view id, const services::ItemResult& result, Seq seq) {
    switch (result.outcome) {
        case services::Outcome::skipped: return event(SkippedEvent{{}, id, seq});
        case services::Outcome::copied: return event(DoneEvent{{}, id, seq});
        // Whatever is neither skipped nor copied is told as an error, a newly added outcome too.
        default: return event(ErrorEvent{{}, id, result.message, seq});
    }
}

std::string complete_event(const std::optional<std::string>& stopped, Seq seq) {
    return event(CompleteEvent{{}, stopped ? std::optional<std::string_view>(*stopped) : std::nullopt, seq});
}

std::string stopping_event(services::StopWhen when, Seq seq) { return event(StoppingEvent{{}, when, seq}); }

}  // namespace wayfold::queue
