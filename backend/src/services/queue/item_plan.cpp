/*
 * Works out where an item comes from, where it goes, whether it may go ahead and what a converter
 * makes of it, then turns that plan into the pipeline's job. plan_item fills the plan in an order
 * its later steps depend on: paths, refusal, source, conversion, subtitles. copy_job expects a
 * plan without a refusal, made from the same item and the same preserve_structure.
 */
#include "services/queue/item_plan.hpp"

#include "core/platform/paths.hpp"
#include "core/platform/separators.hpp"

#include <filesystem>

namespace wayfold::queue {

namespace {

std::optional<services::ItemResult> refusal_of(const CopyItem& item, bool preserve_structure, const ItemPlan& plan) {
    using services::Outcome;
    // An empty folder is a setting never made, not a path to name.
    if (item.dest_dir.empty())
        return services::ItemResult{Outcome::failed, "No destination folder is set: choose one in Settings"};
    if (const auto fault = destination_folder_fault(item))
        return services::ItemResult{Outcome::failed, "Destination folder " + *fault + ": " + item.dest_dir};
    if (!plan.inside)
        return services::ItemResult{Outcome::failed, "Destination is outside the destination folder: " + plan.dest};
    if (destination_names(item, preserve_structure).empty())
        return services::ItemResult{Outcome::failed, "Destination has no file name: " + plan.dest};
    return std::nullopt;
}

bool regular_file(const std::string& path) {
    std::error_code ec;
    return std::filesystem::is_regular_file(platform::utf8_path(path), ec);
}

}  // namespace

ItemPlan plan_item(const CopyItem& item, const CopyOptions& options, PlanLooks looks,
                   const convert::Converter* converter) {
    ItemPlan plan;
    plan.src = source_path(item, options);
    plan.dest = destination_path(item, options.preserve_structure);
    plan.original_dest = plan.dest;
    plan.inside = destination_stays_inside(item, options.preserve_structure);
    // refusal_of reads plan.dest and plan.inside, so both are set before it.
    plan.refusal = refusal_of(item, options.preserve_structure, plan);
    if (looks.source) plan.source = platform::path_info(platform::utf8_path(plan.src));
    if (converter && !plan.refusal) {
        // A source that was not looked at, is gone or is no regular file falls back on the media
        // facts the item carries, if it has them.
        if (plan.source && regular_file(plan.src))
            plan.conversion = converter->plan(plan.src, *plan.source);
        else if (item.media)
            plan.conversion = converter->plan_from(*item.media);
    }
    if (plan.conversion) {
        if (plan.converted()) {
            plan.dest = convert::with_extension(plan.dest, plan.conversion->extension());
        } else if (plan.conversion->action == convert::ConversionAction::refused) {
            plan.refusal = services::ItemResult{services::Outcome::failed, plan.conversion->message};
        }
    }
    // Runs after dest may have taken the converted extension, so the search is handed the path the
    // copy will have.
    if (looks.subtitles && plan.inside) plan.subtitles = services::find_subtitles(plan.src, plan.dest);
    return plan;
}

services::CopyJob copy_job(const CopyItem& item, const ItemPlan& plan, bool preserve_structure,
                           const convert::Converter* converter) {
    // Not empty for a plan without a refusal, as refusal_of turns such items away. The names Show,
    // S01, e1.mkv give the folders Show and S01 and the file name e1.mkv.
    std::vector<std::string> names = destination_names(item, preserve_structure);
    std::string name = std::move(names.back());
    names.pop_back();
    services::CopyJob job{item.id, item.label, plan.src, item.dest_dir, std::move(names), std::move(name), plan.dest};
    if (converter && plan.converted()) {
        job.name = convert::with_extension(job.name, plan.conversion->extension());
        job.original_name = platform::last_name(plan.original_dest);
        job.convert = std::make_shared<const convert::ConvertJob>(converter->job(*plan.conversion));
    }
    return job;
}

}  // namespace wayfold::queue
