// The copy stream's events, each the exact text that goes on the wire: "data: ", one JSON
// object on one line (", " and ": ", ASCII only), and an empty line.
#pragma once
#include "routers/queue_request.hpp"
#include "services/copy_service.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace wayfold::queue {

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
