// The copy stream's events, each the exact text that goes on the wire: "data: ", one JSON
// object on one line (", " and ": ", ASCII only), and an empty line.
#pragma once
#include "core/json/records.hpp"
#include "services/copy_service.hpp"
#include "services/queue/queue_request.hpp"

#include <boost/describe.hpp>
#include <boost/mp11/list.hpp>

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace wayfold::queue {

// An event's number in its batch, from 1: on the events of a batch the backend owns, which a
// listener follows by it; left out of POST /api/queue/start's stream.
using Seq = std::optional<std::int64_t>;

// Each event's members in their wire order; "type" tells them apart.
struct StartEvent {
    json::Const<"start"> type;
    std::string_view id, label;
    Seq seq;
    static constexpr std::array required_fields{std::string_view("type"), std::string_view("id"),
                                                std::string_view("label")};
};
BOOST_DESCRIBE_STRUCT(StartEvent, (), (type, id, label, seq))

// While converting, also the pace (times real time) and the seconds left, once ffmpeg tells them.
struct ProgressEvent {
    json::Const<"progress"> type;
    std::string_view id;
    std::int64_t percent = 0;
    std::optional<double> speed;
    std::optional<std::int64_t> seconds_left;
    Seq seq;
    static constexpr std::array required_fields{std::string_view("type"), std::string_view("id"),
                                                std::string_view("percent")};
};
BOOST_DESCRIBE_STRUCT(ProgressEvent, (), (type, id, percent, speed, seconds_left, seq))

// ffmpeg has started converting the item: its "progress" events now follow the conversion.
struct ConvertEvent {
    json::Const<"convert"> type;
    std::string_view id;
    Seq seq;
    static constexpr std::array required_fields{std::string_view("type"), std::string_view("id")};
};
BOOST_DESCRIBE_STRUCT(ConvertEvent, (), (type, id, seq))

struct VerifyEvent {
    json::Const<"verify"> type;
    std::string_view id;
    Seq seq;
    static constexpr std::array required_fields{std::string_view("type"), std::string_view("id")};
};
BOOST_DESCRIBE_STRUCT(VerifyEvent, (), (type, id, seq))

struct SkippedEvent {
    json::Const<"skipped"> type;
    std::string_view id;
    Seq seq;
    static constexpr std::array required_fields{std::string_view("type"), std::string_view("id")};
};
BOOST_DESCRIBE_STRUCT(SkippedEvent, (), (type, id, seq))

struct DoneEvent {
    json::Const<"done"> type;
    std::string_view id;
    Seq seq;
    static constexpr std::array required_fields{std::string_view("type"), std::string_view("id")};
};
BOOST_DESCRIBE_STRUCT(DoneEvent, (), (type, id, seq))

struct ErrorEvent {
    json::Const<"error"> type;
    std::string_view id, message;
    Seq seq;
    static constexpr std::array required_fields{std::string_view("type"), std::string_view("id"),
                                                std::string_view("message")};
};
BOOST_DESCRIBE_STRUCT(ErrorEvent, (), (type, id, message, seq))

// The batch's end; `stopped` says why when it did not run through.
struct CompleteEvent {
    json::Const<"complete"> type;
    std::optional<std::string_view> stopped;
    Seq seq;
    static constexpr std::array required_fields{std::string_view("type")};
};
BOOST_DESCRIBE_STRUCT(CompleteEvent, (), (type, stopped, seq))

// A stop was asked of the batch: the batch's own events only.
struct StoppingEvent {
    json::Const<"stopping"> type;
    services::StopWhen when = services::StopWhen::now;
    Seq seq;
    static constexpr std::array required_fields{std::string_view("type"), std::string_view("when")};
};
BOOST_DESCRIBE_STRUCT(StoppingEvent, (), (type, when, seq))

// Any event of the stream, for the API's description.
struct QueueEvent {
    using one_of = boost::mp11::mp_list<StartEvent, ConvertEvent, ProgressEvent, VerifyEvent, SkippedEvent, DoneEvent,
                                        ErrorEvent, CompleteEvent>;
};

// Any event of a batch the backend owns.
struct BatchEvent {
    using one_of = boost::mp11::mp_list<StartEvent, ConvertEvent, ProgressEvent, VerifyEvent, SkippedEvent, DoneEvent,
                                        ErrorEvent, StoppingEvent, CompleteEvent>;
    static constexpr std::string_view schema_name = "BatchEvent";
};

// copied / total as a whole percentage, halves to the even neighbour; 0 for an empty total.
std::int64_t progress_percent(std::int64_t copied, std::int64_t total);

std::string start_event(const CopyItem& item, Seq seq = {});
std::string progress_event(std::string_view id, std::int64_t percent, Seq seq = {});
// The item's progress as the copy reports it: with the pace and the time left while converting.
std::string progress_event(std::string_view id, const services::CopyProgress& progress, Seq seq = {});
std::string convert_event(std::string_view id, Seq seq = {});
// The copy is flushed and is being read back to compare it with its source.
std::string verify_event(std::string_view id, Seq seq = {});
// "skipped", "done" or "error" with the result's text.
std::string outcome_event(std::string_view id, const services::ItemResult& result, Seq seq = {});
// The batch's end; `stopped` says why when it did not run through.
std::string complete_event(const std::optional<std::string>& stopped = std::nullopt, Seq seq = {});
std::string stopping_event(services::StopWhen when, Seq seq);

}  // namespace wayfold::queue
