// POST /api/queue/preflight: what would make each item of a batch fail on its destination's file
// system, told before a byte is copied. POST /api/storage/delete: videos and subtitles removed
// from the TV folder of the saved settings, and from nowhere else, with the folders they leave
// empty.
#include "app/queue/queue_request.hpp"
#include "app/routers/routers.hpp"
#include "core/config.hpp"
#include "core/error_kinds.hpp"
#include "core/json/records.hpp"
#include "core/logging.hpp"
#include "core/platform/copy_file.hpp"
#include "core/platform/file_system_type.hpp"
#include "core/platform/remove_below.hpp"
#include "core/platform/separators.hpp"
#include "services/preflight.hpp"
#include "services/storage_folder.hpp"
#include "services/storage_walk.hpp"
#include "services/subtitles.hpp"

#include <boost/describe.hpp>
#include <boost/json.hpp>

#include <array>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace wayfold::routers {

namespace {

using http::Verb;
using namespace queue;
namespace bj = boost::json;

struct DeleteRequest {
    std::vector<std::string> files;  // below the TV folder, "/" between names
    static constexpr std::array required_fields{std::string_view("files")};
};
BOOST_DESCRIBE_STRUCT(DeleteRequest, (), (files))

// What would make items fail on their destination's file system: only items with problems appear,
// by id in the batch's order. The file system of each destination folder, null when unknown.
struct PreflightResponse {
    std::map<std::string, std::optional<std::string>> file_systems;
    json::OrderedMap<std::vector<std::string>> warnings;
    static constexpr std::array required_fields{std::string_view("file_systems"), std::string_view("warnings")};
};
BOOST_DESCRIBE_STRUCT(PreflightResponse, (), (file_systems, warnings))

struct DeleteFailure {
    std::string path;
    std::string message;
    static constexpr std::array required_fields{std::string_view("path"), std::string_view("message")};
};
BOOST_DESCRIBE_STRUCT(DeleteFailure, (), (path, message))

// The names as the request gave them.
struct DeleteResponse {
    std::vector<std::string> deleted;
    std::vector<DeleteFailure> failed;
    static constexpr std::array required_fields{std::string_view("deleted"), std::string_view("failed")};
};
BOOST_DESCRIBE_STRUCT(DeleteResponse, (), (deleted, failed))

// The part of `destination` after `folder` and the separator joining added.
std::string_view below_folder(std::string_view destination, std::string_view folder) {
    std::string_view below = destination.substr(std::min(folder.size(), destination.size()));
    if (!below.empty() && platform::is_separator(below.front())) below.remove_prefix(1);
    return below;
}

PreflightResponse preflight(const QueueStartRequest& request) {
    PreflightResponse answer;
    auto& file_systems = answer.file_systems;
    for (const CopyItem& item : request.items) {
        // A destination outside its folder is refused by the copy itself, with its own message.
        if (!destination_stays_inside(item, request.preserve_structure)) continue;
        auto known = file_systems.find(item.dest_dir);
        if (known == file_systems.end())
            known = file_systems.emplace(item.dest_dir, platform::file_system_type(platform::utf8_path(item.dest_dir)))
                        .first;
        const auto rules = services::name_rules_for(known->second.value_or(""));
        const std::string dest = destination_path(item, request.preserve_structure);
        const std::string src = source_path(item, request);
        const auto source = platform::path_info(platform::utf8_path(src));
        auto problems = services::destination_problems(below_folder(dest, item.dest_dir), dest,
                                                       source ? std::optional(source->size) : std::nullopt, rules);
        if (auto warning = services::system_disk_warning(item.dest_dir)) problems.insert(problems.begin(), *warning);
        if (request.copy_subtitles) {
            for (const auto& subtitle : services::find_subtitles(src, dest)) {
                auto more = services::destination_problems(below_folder(subtitle.destination, item.dest_dir),
                                                           subtitle.destination, subtitle.size, rules);
                problems.insert(problems.end(), more.begin(), more.end());
            }
        }
        if (problems.empty()) continue;
        std::vector<std::string> texts;
        for (auto& problem : problems)
            if (std::ranges::find(texts, problem) == texts.end()) texts.push_back(std::move(problem));
        answer.warnings[item.id] = std::move(texts);
    }
    return answer;
}

// One request may not name more files than a season's worth many times over: the list is held,
// checked and answered whole.
constexpr std::size_t MAX_DELETE_NAMES = 10'000;
// Refused names quoted in the request's log line; the rest are counted.
constexpr std::size_t LOGGED_REFUSALS = 5;

void check_delete_request(const DeleteRequest& request) {
    if (request.files.size() <= MAX_DELETE_NAMES) return;
    throw json::ValidationError({{"too_long", bj::array{"body", "files"},
                                  "List should have at most " + std::to_string(MAX_DELETE_NAMES) +
                                      " items after validation, not " + std::to_string(request.files.size()),
                                  nullptr}});
}

// The feature frees watched episodes: only videos and the subtitles beside them may go.
void check_deletable_name(std::string_view relative) {
    const std::string_view name = platform::last_name(relative, "/");
    if (!services::is_video_file(name) && !services::is_subtitle_file(name))
        throw std::runtime_error("Not a video or subtitle file");
}

DeleteResponse remove_files(services::SettingsStore& settings, services::FolderLinks& folder_links,
                            const DeleteRequest& request) {
    check_delete_request(request);
    const std::string root = settings.current()->storage.tv_path;
    if (root.empty()) throw BadInput("No TV folder is set");
    if (const auto fault = services::storage_folder_fault(root))
        throw BadInput("The TV folder " + *fault + ": " + root);
    const auto log = logger("storage");
    std::optional<platform::FolderBelow> folder;
    try {
        folder.emplace(platform::utf8_path(root), folder_links.was_link(root));
    } catch (const std::exception& error) {
        log->warn("Nothing deleted from '{}': {}", root, error.what());
        throw BadInput(std::string("Cannot open the TV folder: ") + error.what());
    }
    DeleteResponse answer;
    auto& [deleted, failed] = answer;
    std::string refusals;
    for (const std::string& file : request.files) {
        try {
            check_deletable_name(file);
            folder->remove_file(file);
            deleted.emplace_back(file);
        } catch (const std::exception& error) {
            if (failed.size() < LOGGED_REFUSALS)
                refusals += fmt::format("{}'{}': {}", refusals.empty() ? "" : "; ", file, error.what());
            failed.push_back({file, error.what()});
        }
    }
    // A season freed of its last episode leaves no empty folder behind, nor a show of its last
    // season; the TV folder itself stays.
    std::set<std::string_view> parents;  // each once, however many files left it
    for (const std::string& file : deleted)
        if (const auto slash = file.rfind('/'); slash != std::string::npos)
            parents.insert(std::string_view(file).substr(0, slash));
    for (const std::string_view parent : parents) folder->remove_empty_folders(parent);
    if (failed.empty()) {
        log->info("Deleted {} file(s) from '{}'", deleted.size(), root);
    } else {
        const std::size_t more = failed.size() - std::min(failed.size(), LOGGED_REFUSALS);
        log->warn("Deleted {} file(s) from '{}', refused {}: {}{}", deleted.size(), root, failed.size(), refusals,
                  more ? fmt::format(" and {} more", more) : "");
    }
    return answer;
}

}  // namespace

void register_drive_care(http::Router& router, const AppContext& context) {
    // Blocking: a sleeping drive can take seconds to answer its first stat.
    router.group("/api/queue")
        .blocking<http::Body<QueueStartRequest>>(
            Verb::post, "/preflight",
            [](http::RequestContext&, const QueueStartRequest& request) -> http::Reply {
                return record_response(preflight(request));
            })
        .doc("What would make each item fail on its destination's file system, before a byte is copied",
             http::answer<PreflightResponse>());
    router.group("/api/storage")
        .blocking<http::Body<DeleteRequest>>(Verb::post, "/delete",
                                             [settings = context.settings, links = context.folder_links](
                                                 http::RequestContext&, const DeleteRequest& request) -> http::Reply {
                                                 return record_response(remove_files(*settings, *links, request));
                                             })
        .doc(
            "Remove files below the saved TV folder, and from nowhere else; the folders below it they leave empty go "
            "too",
            http::answer<DeleteResponse>(), {ErrorKind::bad_input});
}

}  // namespace wayfold::routers
