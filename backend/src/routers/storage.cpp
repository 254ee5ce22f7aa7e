// GET /api/storage/disk, /library and /scan: the destination drive's figures and the video files
// already under a folder. Blocking handlers: a large tree is walked on the worker pool.
#include "json/records.hpp"
#include "routers/routers.hpp"
#include "services/storage_disk.hpp"
#include "services/storage_listing.hpp"

#include <boost/describe.hpp>

#include <array>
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

http::Reply disk(http::RequestContext& cx) {
    const auto query = cx.query_as<PathQuery>();
    try {
        return http::json_response(json::encode(services::measure_disk(query.path)));
    } catch (const services::VolumeError& error) {
        if (error.not_found()) throw http::HttpError(404, "Path not found: " + query.path);
        throw http::HttpError(500, error.what());
    }
}

}  // namespace

void register_storage(http::RouteGroup group, const AppContext&) {
    group.blocking(Verb::get, "/disk", disk);
    group.blocking(Verb::get, "/library", [](http::RequestContext& cx) -> http::Reply {
        return http::json_response(json::encode(services::list_library(cx.query_as<PathQuery>().path)));
    });
    group.blocking(Verb::get, "/scan", [](http::RequestContext& cx) -> http::Reply {
        return http::json_response(json::encode(services::scan_folder(cx.query_as<PathQuery>().path)));
    });
}

}  // namespace wayfold::routers
