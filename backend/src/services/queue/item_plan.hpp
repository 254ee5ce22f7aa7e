// One queued item's facts, worked out once for whoever needs them: the check, the pre-flight and
// the batch that copies it.
#pragma once
#include "core/platform/copy_file.hpp"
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
    std::int64_t source_size() const { return source ? source->size : 0; }
};

// Blocking when `looks` asks for the drives: a sleeping drive can take seconds to answer.
ItemPlan plan_item(const CopyItem& item, const CopyOptions& options, PlanLooks looks = {});

// What the copy pipeline takes for an item that may go ahead.
services::CopyJob copy_job(const CopyItem& item, const ItemPlan& plan, bool preserve_structure);

}  // namespace wayfold::queue
