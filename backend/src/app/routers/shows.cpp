// GET /api/shows (cached), /api/shows/tags and /api/shows/{series_id}/episodes, from Sonarr.
#include "app/routers/catalogue.hpp"
#include "services/sonarr.hpp"

namespace wayfold::routers {

namespace asio = boost::asio;
using http::Verb;

namespace {

using services::SonarrClient;

}  // namespace

// The episodes handler captures context by reference and uses it on each request, so context must
// outlive the routes.
void register_shows(http::RouteGroup group, const AppContext& context) {
    register_catalogue(group, context, &AppConfig::sonarr, &SonarrClient::get_series,
                       {"The series, from Sonarr; kept until refresh=true", "Sonarr's tags"});
    group
        .async(Verb::get, "/{series_id:int}/episodes",
               [&context](http::RequestContext& cx) -> asio::awaitable<http::Reply> {
                   const std::int64_t series_id = cx.path_int("series_id");
                   // The inner lambda is no coroutine itself: it hands back the awaitable of
                   // get_episodes. With a co_await in its body it would read series_id from the
                   // lambda object, which would then have to live until the coroutine ended.
                   const auto episodes = co_await with_arr<SonarrClient>(
                       context, &AppConfig::sonarr,
                       [series_id](SonarrClient& client) { return client.get_episodes(series_id); });
                   co_return record_response(episodes);
               })
        .doc("A series' episodes that have a file", http::answer<std::vector<services::EpisodeRecord>>(),
             {ErrorKind::outside});
}

}  // namespace wayfold::routers
