// GET /api/shows (cached), /api/shows/tags and /api/shows/{series_id}/episodes, from Sonarr.
#include "json/writer.hpp"
#include "routers/arr_exchange.hpp"
#include "routers/catalogue_cache.hpp"
#include "routers/routers.hpp"
#include "services/sonarr.hpp"

namespace wayfold::routers {

namespace asio = boost::asio;
using http::Verb;

namespace {

using services::SonarrClient;

}  // namespace

void register_shows(http::RouteGroup group, const AppContext& context) {
    // Shared with the series handler, which keeps the cache alive between requests. The handlers
    // capture `context` by reference, so it has to outlive the registered routes.
    auto cache = std::make_shared<CatalogueCache>();
    group
        .async<http::Query<RefreshQuery>>(
            Verb::get, "",
            [&context, cache](http::RequestContext&, const RefreshQuery& query) -> asio::awaitable<http::Reply> {
                // The first request fetches, and later ones are answered from the cache unless
                // they ask for a refresh. Requests that arrive before the first fetch has finished
                // each fetch for themselves.
                if (!cache->filled() || query.refresh) {
                    const auto series = co_await with_arr<SonarrClient>(
                        context, &AppConfig::sonarr, [](SonarrClient& client) { return client.get_series(); });
                    // Filled only once the fetch has succeeded: if a refresh throws, this line is
                    // not reached and the earlier answer stays.
                    cache->fill(json::write(series));
                }
                co_return cache->answer();
            })
        .doc("The series, from Sonarr; kept until refresh=true", http::answer<std::vector<services::ShowRecord>>(),
             {ErrorKind::outside});
    group
        .async(Verb::get, "/tags",
               [&context](http::RequestContext&) -> asio::awaitable<http::Reply> {
                   // Asked of Sonarr on every request; the cache above serves the series alone.
                   const auto tags = co_await with_arr<SonarrClient>(
                       context, &AppConfig::sonarr, [](SonarrClient& client) { return client.get_tags(); });
                   co_return record_response(tags);
               })
        .doc("Sonarr's tags", http::answer<std::vector<services::TagRecord>>(), {ErrorKind::outside});
    group
        .async(Verb::get, "/{series_id:int}/episodes",
               [&context](http::RequestContext& cx) -> asio::awaitable<http::Reply> {
                   // Read before the first suspension and captured by value, so the call to the
                   // client does not depend on `cx`.
                   const std::int64_t series_id = cx.path_int("series_id");
                   const auto episodes = co_await with_arr<SonarrClient>(
                       context, &AppConfig::sonarr,
                       [series_id](SonarrClient& client) { return client.get_episodes(series_id); });
                   co_return record_response(episodes);
               })
        .doc("A series' episodes that have a file", http::answer<std::vector<services::EpisodeRecord>>(),
             {ErrorKind::outside});
}

}  // namespace wayfold::routers
