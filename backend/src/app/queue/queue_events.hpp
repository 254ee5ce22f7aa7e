// The copy stream's events, each the exact text that goes on the wire: "data: ", one JSON
// object on one line (", " and ": ", ASCII only), and an empty line.
#pragma once
#include "app/queue/queue_request.hpp"
#include "core/json/records.hpp"
#include "services/copy_service.hpp"

#include <boost/describe.hpp>
#include <boost/mp11/list.hpp>

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace wayfold::queue {

// Each event's members in their wire order; "type" tells them apart.
struct StartEvent {
    json::Const<"start"> type;
    std::string_view id, label;
    static constexpr std::array required_fields{std::string_view("type"), std::string_view("id"),
                                                std::string_view("label")};
};
BOOST_DESCRIBE_STRUCT(StartEvent, (), (type, id, label))

struct ProgressEvent {
    json::Const<"progress"> type;
    std::string_view id;
    std::int64_t percent = 0;
    static constexpr std::array required_fields{std::string_view("type"), std::string_view("id"),
                                                std::string_view("percent")};
};
BOOST_DESCRIBE_STRUCT(ProgressEvent, (), (type, id, percent))

struct VerifyEvent {
    json::Const<"verify"> type;
    std::string_view id;
    static constexpr std::array required_fields{std::string_view("type"), std::string_view("id")};
};
BOOST_DESCRIBE_STRUCT(VerifyEvent, (), (type, id))

struct SkippedEvent {
    json::Const<"skipped"> type;
    std::string_view id;
    static constexpr std::array required_fields{std::string_view("type"), std::string_view("id")};
};
BOOST_DESCRIBE_STRUCT(SkippedEvent, (), (type, id))

struct DoneEvent {
    json::Const<"done"> type;
    std::string_view id;
    static constexpr std::array required_fields{std::string_view("type"), std::string_view("id")};
};
BOOST_DESCRIBE_STRUCT(DoneEvent, (), (type, id))

struct ErrorEvent {
    json::Const<"error"> type;
    std::string_view id, message;
    static constexpr std::array required_fields{std::string_view("type"), std::string_view("id"),
                                                std::string_view("message")};
};
BOOST_DESCRIBE_STRUCT(ErrorEvent, (), (type, id, message))

// The batch's end; `stopped` says why when it did not run through.
struct CompleteEvent {
    json::Const<"complete"> type;
    std::optional<std::string_view> stopped;
    static constexpr std::array required_fields{std::string_view("type")};
};
BOOST_DESCRIBE_STRUCT(CompleteEvent, (), (type, stopped))

// Any event of the stream, for the API's description.
struct QueueEvent {
    using one_of = boost::mp11::mp_list<StartEvent, ProgressEvent, VerifyEvent, SkippedEvent, DoneEvent, ErrorEvent,
                                        CompleteEvent>;
};

// copied / total as a whole percentage, halves to the even neighbour; 0 for an empty total.
std::int64_t progress_percent(std::int64_t copied, std::int64_t total);

std::string start_event(const CopyItem& item);
std::string progress_event(std::string_view id, std::int64_t percent);
// The copy is flushed and is being read back to compare it with its source.
std::string verify_event(std::string_view id);
// "skipped", "done" or "error" with the result's text.
std::string outcome_event(std::string_view id, const services::ItemResult& result);
// The batch's end; `stopped` says why when it did not run through.
std::string complete_event(const std::optional<std::string>& stopped = std::nullopt);

}  // namespace wayfold::queue
