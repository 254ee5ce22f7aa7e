// One queued item's facts, worked out once for whoever needs them: the check, the pre-flight and
// the batch that copies it.
#pragma once
#include "core/platform/copy_file.hpp"
#include "services/convert/converter.hpp"
#include "services/copy_service.hpp"
#include "services/queue/queue_request.hpp"
#include "services/subtitles.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace wayfold::queue {

// What plan_item looks at on the drives beyond the item's own text.
struct PlanLooks {
    bool source = true;      // the source's size and identity
    bool subtitles = false;  // the subtitles beside the source (for an item that stays inside)
};

struct ItemPlan {
    std::string src;                           // on this machine, remapped
    std::string dest;                          // the destination path, as messages name it
    bool inside = false;                       // the destination lies below dest_dir
    std::optional<platform::PathInfo> source;  // nothing there, or not looked at
    // Why the copy would fail before anything on the drive is looked at; nullopt: it may go ahead.
    std::optional<services::ItemResult> refusal;
    std::vector<services::SubtitleFile> subtitles;
    // At a quality other than "original", for a source that is there: what it becomes. A converted
    // copy's `dest` has its container's extension; `original_dest` is where the file as it is goes.
    std::optional<convert::ConversionPlan> conversion;
    std::string original_dest;
    std::int64_t source_size() const { return source ? source->size : 0; }
    bool converted() const { return conversion && conversion->action == convert::ConversionAction::convert; }
    // What the item writes, its subtitles left out: the estimate for a converted copy.
    std::int64_t written_size() const { return converted() ? conversion->estimated_bytes : source_size(); }
};

// Blocking when `looks` asks for the drives: a sleeping drive can take seconds to answer, and
// ffprobe reads the source for `converter` (which needs the source looked at).
ItemPlan plan_item(const CopyItem& item, const CopyOptions& options, PlanLooks looks = {},
                   const convert::Converter* converter = nullptr);

// What the copy pipeline takes for an item that may go ahead.
services::CopyJob copy_job(const CopyItem& item, const ItemPlan& plan, bool preserve_structure,
                           const convert::Converter* converter = nullptr);

}  // namespace wayfold::queue
