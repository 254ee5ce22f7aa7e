// What a batch would do, told before it runs: what it copies and skips, and what would fail on the
// destinations' file systems. Both only look: nothing is written.
#pragma once
#include "core/json/records.hpp"
#include "services/convert/converter.hpp"
#include "services/queue/queue_request.hpp"

#include <boost/describe.hpp>

#include <array>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace wayfold::queue {

// What would make items fail on their destination's file system: only items with problems appear,
// by id in the batch's order. The file system of each destination folder, null when unknown.
struct PreflightResponse {
    std::map<std::string, std::optional<std::string>> file_systems;
    json::OrderedMap<std::vector<std::string>> warnings;
    static constexpr std::array required_fields{std::string_view("file_systems"), std::string_view("warnings")};
};
BOOST_DESCRIBE_STRUCT(PreflightResponse, (), (file_systems, warnings))

// Blocking: sizes and existence; a source is opened only to tell that it can be read.
QueueCheckResponse check_batch(const QueueStartRequest& request, const convert::Converter* converter = nullptr);

// Blocking: the mount table and the sizes of sources and subtitles.
PreflightResponse preflight(const QueueStartRequest& request, const convert::Converter* converter = nullptr);

}  // namespace wayfold::queue
