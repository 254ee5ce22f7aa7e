#include "services/queue/batch_check.hpp"

#include "core/platform/file_system_type.hpp"
#include "core/platform/separators.hpp"
#include "services/on_drive.hpp"
#include "services/preflight.hpp"
#include "services/queue/item_plan.hpp"
#include "services/queue/place_identity.hpp"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

namespace wayfold::queue {

namespace {

// Whether the source can be read: a regular file that opens. Asked only of a regular file, as
// opening a FIFO would wait for a writer.
bool readable_source(const std::string& path) {
    const std::filesystem::path source = platform::utf8_path(path);
    std::error_code ec;
    if (std::filesystem::status(source, ec).type() != std::filesystem::file_type::regular) return false;
    return std::ifstream(source, std::ios::binary).is_open();
}

// The part of `destination` after `folder` and the separator joining added.
std::string_view below_folder(std::string_view destination, std::string_view folder) {
    std::string_view below = destination.substr(std::min(folder.size(), destination.size()));
    if (!below.empty() && platform::is_separator(below.front())) below.remove_prefix(1);
    return below;
}

// Whether the drive holds the item's copy: the file as it is, or the copy its conversion makes.
bool on_drive(const ItemPlan& plan, const convert::Converter* converter) {
    if (services::holds_copy(plan.source, platform::path_info(platform::utf8_path(plan.original_dest)))) return true;
    if (!converter || !plan.converted()) return false;
    const auto there = platform::path_info(platform::utf8_path(plan.dest));
    return there && converter->holds_conversion(plan.dest, *there, *plan.conversion);
}

}  // namespace

// An id queued twice is one item, its last entry (the one item_exists keeps), and a destination
// file named twice is written once: each counts once, and the other entry's item_bytes is 0.
// needed_by_dest has one key per destination folder, however spelled.
QueueCheckResponse check_batch(const QueueStartRequest& request, const convert::Converter* converter) {
    QueueCheckResponse answer;
    std::unordered_map<std::string_view, std::size_t> last_of_id;
    for (std::size_t i = 0; i < request.items.size(); ++i) last_of_id[request.items[i].id] = i;
    FolderKeys folders;
    std::unordered_set<std::string> files;
    for (std::size_t i = 0; i < request.items.size(); ++i) {
        const CopyItem& item = request.items[i];
        const ItemPlan plan =
            plan_item(item, request, {.source = true, .subtitles = request.copy_subtitles}, converter);
        bool exists = false;
        if (plan.inside) exists = on_drive(plan, converter);
        if (plan.conversion) answer.conversions[item.id] = convert::conversion_record(*plan.conversion);
        answer.item_exists[item.id] = exists;
        answer.item_bytes[item.id] = 0;
        const std::string& folder = folders.key(item.dest_dir);
        answer.needed_by_dest[folder];  // every folder of the batch has its key, in first-seen order
        if (last_of_id[item.id] != i || (plan.inside && !files.insert(place_identity(plan.dest)).second)) continue;
        std::int64_t needed = 0;
        if (!plan.source || !readable_source(plan.src)) {
            // The copy fails on it, whatever the drive holds: told before the start, and weighed
            // against no drive.
            answer.missing_sources[item.id] = plan.src;
            continue;
        }
        if (plan.conversion && plan.conversion->action == convert::ConversionAction::refused) continue;
        if (exists && request.skip_existing) {
            answer.skipped_bytes += plan.written_size();
            ++answer.skipped_count;
        } else {
            needed += plan.written_size();
        }
        const auto subtitles = services::subtitles_needed(plan.subtitles, request.skip_existing);
        needed += subtitles.bytes;
        if (subtitles.count > 0) answer.subtitle_count[item.id] = subtitles.count;
        answer.item_bytes[item.id] = needed;
        answer.needed_bytes += needed;
        answer.needed_by_dest[folder] += needed;
    }
    return answer;
}

PreflightResponse preflight(const QueueStartRequest& request, const convert::Converter* converter) {
    PreflightResponse answer;
    auto& file_systems = answer.file_systems;
    for (const CopyItem& item : request.items) {
        const ItemPlan plan =
            plan_item(item, request, {.source = true, .subtitles = request.copy_subtitles}, converter);
        // A destination outside its folder is refused by the copy itself, with its own message.
        if (!plan.inside) continue;
        auto known = file_systems.find(item.dest_dir);
        if (known == file_systems.end())
            known = file_systems.emplace(item.dest_dir, platform::file_system_type(platform::utf8_path(item.dest_dir)))
                        .first;
        const auto rules = services::name_rules_for(known->second.value_or(""));
        auto problems =
            services::destination_problems(below_folder(plan.dest, item.dest_dir), plan.dest,
                                           plan.source ? std::optional(plan.written_size()) : std::nullopt, rules);
        if (auto warning = services::system_disk_warning(item.dest_dir)) problems.insert(problems.begin(), *warning);
        for (const auto& subtitle : plan.subtitles) {
            auto more = services::destination_problems(below_folder(subtitle.destination, item.dest_dir),
                                                       subtitle.destination, subtitle.size, rules);
            problems.insert(problems.end(), more.begin(), more.end());
        }
        if (problems.empty()) continue;
        std::vector<std::string> texts;
        for (auto& problem : problems)
            if (std::ranges::find(texts, problem) == texts.end()) texts.push_back(std::move(problem));
        answer.warnings[item.id] = std::move(texts);
    }
    return answer;
}

}  // namespace wayfold::queue
