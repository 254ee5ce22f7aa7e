// GET /api/shows (cached), /api/shows/tags and /api/shows/{series_id}/episodes, from Sonarr, and
// /api/shows/{series_id}/on-drive, that series' episodes already in the TV folder.
#include "app/routers/catalogue.hpp"
#include "app/routers/on_drive.hpp"
#include "services/sonarr.hpp"

namespace wayfold::routers {

namespace asio = boost::asio;
using http::Verb;

namespace {

using services::SonarrClient;

services::OnDriveRecord episodes_on_drive(const std::vector<services::EpisodeRecord>& episodes,
                                          const StorageConfig& storage) {
    std::vector<services::DrivePlace> places;
    places.reserve(episodes.size());
    for (const auto& episode : episodes) places.push_back(episode_place(episode.id, episode.filePath, storage));
    return services::find_on_drive(places);
}

}  // namespace

void register_shows(http::RouteGroup group, const AppContext& context) {
    register_catalogue(group, context, &AppConfig::sonarr, &SonarrClient::get_series,
                       {"The series, from Sonarr; kept until refresh=true", "Sonarr's tags"});
    group
        .async(Verb::get, "/{series_id:int}/episodes",
               [&context](http::RequestContext& cx) -> asio::awaitable<http::Reply> {
                   const std::int64_t series_id = cx.path_int("series_id");
                   const auto episodes = co_await with_arr<SonarrClient>(
                       context, &AppConfig::sonarr,
                       [series_id](SonarrClient& client) { return client.get_episodes(series_id); });
                   co_return record_response(episodes);
               })
        .doc("A series' episodes that have a file", http::answer<std::vector<services::EpisodeRecord>>(),
             {ErrorKind::outside});
    group
        .async(Verb::get, "/{series_id:int}/on-drive",
               [&context](http::RequestContext& cx) -> asio::awaitable<http::Reply> {
                   const std::int64_t series_id = cx.path_int("series_id");
                   const auto episodes = co_await with_arr<SonarrClient>(
                       context, &AppConfig::sonarr,
                       [series_id](SonarrClient& client) { return client.get_episodes(series_id); });
                   const auto found = co_await run_blocking(context.worker, [&] {
                       return episodes_on_drive(episodes, context.settings->current()->storage);
                   });
                   co_return record_response(found);
               })
        .doc(
            "The ids of a series' episodes whose file is in the TV folder, where the queue would copy it under "
            "the current settings",
            http::answer<services::OnDriveRecord>(), {ErrorKind::outside});
}

}  // namespace wayfold::routers
