// GET /api/storage/disk, /library and /scan: the destination drive's figures and the video files
// already under a folder; GET /api/storage/folder: whether a folder typed into the settings may be
// saved, asked before the others so that a refused one is never walked or measured; POST
// /api/storage/delete: files removed from the saved TV folder. Blocking handlers: a large tree is
// walked on the worker pool.
#include "app/routers/routers.hpp"
#include "core/json/records.hpp"
#include "core/platform/copy_file.hpp"
#include "services/storage_delete.hpp"
#include "services/storage_disk.hpp"
#include "services/storage_folder.hpp"
#include "services/storage_listing.hpp"

#include <boost/describe.hpp>

#include <array>
#include <filesystem>
#include <string>
#include <string_view>

namespace wayfold::routers {

namespace {

using http::Verb;

struct PathQuery {
    std::string path;
    static constexpr std::array required_fields{std::string_view("path")};
};
BOOST_DESCRIBE_STRUCT(PathQuery, (), (path))

// What the settings' rules say of one folder, as POST /api/settings would: `problem` is the text of
// its refusal (null when it may be saved), `exists` whether a folder is there now.
struct FolderCheck {
    std::string path;
    json::Nullable<std::string> problem;
    bool exists = false;
};
BOOST_DESCRIBE_STRUCT(FolderCheck, (), (path, problem, exists))

FolderCheck check_folder(const std::string& path) {
    FolderCheck answer{path, {}, false};
    if (const auto fault = services::saved_folder_fault(path)) {
        answer.problem = "the folder " + *fault;
        return answer;
    }
    std::error_code ec;
    answer.exists = std::filesystem::is_directory(platform::utf8_path(path), ec);
    return answer;
}

// A walk stops once nobody waits for its answer.
services::WalkLimits walk_limits(const http::RequestContext& cx) {
    return {.stop = [&cx] { return cx.client_gone(); }};
}

}  // namespace

void register_storage(http::RouteGroup group, const AppContext& context) {
    group
        .blocking<http::Query<PathQuery>>(Verb::get, "/disk",
                                          [](http::RequestContext&, const PathQuery& query) {
                                              return http::Reply(record_response(services::measure_disk(query.path)));
                                          })
        .doc("The figures of the drive that holds a folder", http::answer<services::DiskRecord>(),
             {ErrorKind::not_found, ErrorKind::disk});
    group
        .blocking<http::Query<PathQuery>>(
            Verb::get, "/library",
            [](http::RequestContext& cx, const PathQuery& query) -> http::Reply {
                return record_response(services::list_library(query.path, walk_limits(cx)));
            })
        .doc("The video files under a folder as series, seasons and files", http::answer<services::LibraryRecord>());
    group
        .blocking<http::Query<PathQuery>>(
            Verb::get, "/scan",
            [](http::RequestContext& cx, const PathQuery& query) -> http::Reply {
                return http::text_response(200, services::scan_folder(query.path, walk_limits(cx)), "application/json");
            })
        .doc("Every video file under a folder", http::answer<services::ScanRecord>());
    group
        .blocking<http::Query<PathQuery>>(Verb::get, "/folder",
                                          [](http::RequestContext&, const PathQuery& query) -> http::Reply {
                                              return record_response(check_folder(query.path));
                                          })
        .doc("Whether the settings may save a folder, and whether it is there now", http::answer<FolderCheck>());
    group
        .blocking<http::Body<services::DeleteRequest>>(
            Verb::post, "/delete",
            [settings = context.settings, links = context.folder_links](
                http::RequestContext&, const services::DeleteRequest& request) -> http::Reply {
                return record_response(services::remove_files(*settings, *links, request));
            })
        .doc(
            "Remove files below the saved TV folder, and from nowhere else; the folders below it they leave empty go "
            "too",
            http::answer<services::DeleteResponse>(), {ErrorKind::bad_input});
}

}  // namespace wayfold::routers
