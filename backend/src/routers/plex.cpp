// GET /api/plex/watched: what has been watched on the Plex Media Server, asked afresh each time.
#include "async.hpp"
#include "config.hpp"
#include "net/closing.hpp"
#include "routers/routers.hpp"
#include "services/plex_client.hpp"

#include <boost/json.hpp>

namespace wayfold::routers {

namespace asio = boost::asio;
namespace bj = boost::json;
using http::Verb;

namespace {

bj::value watched_record(const services::WatchedSets& watched) {
    bj::array movies;
    for (const std::int64_t tmdb_id : watched.movies) movies.push_back(tmdb_id);
    bj::array episodes;
    for (const auto& [tvdb_id, season, episode] : watched.episodes)
        episodes.push_back(bj::array{tvdb_id, season, episode});
    return bj::object{{"movies", std::move(movies)}, {"episodes", std::move(episodes)}};
}

bj::object watched_shape() {
    const bj::object id{{"type", "integer"}, {"format", "int64"}};
    const bj::object triple{
        {"type", "array"}, {"prefixItems", bj::array{id, id, id}}, {"minItems", 3}, {"maxItems", 3}};
    return {{"type", "object"},
            {"properties", bj::object{{"movies", bj::object{{"type", "array"}, {"items", id}}},
                                      {"episodes", bj::object{{"type", "array"}, {"items", triple}}}}},
            {"required", bj::array{"movies", "episodes"}}};
}

}  // namespace

void register_plex(http::RouteGroup group, const AppContext& context) {
    group
        .async(Verb::get, "/watched",
               [&context](http::RequestContext&) -> asio::awaitable<http::Reply> {
                   // On the pool: a changed file is read again there, never on the event loop.
                   const PlexConfig plex =
                       co_await run_blocking(context.worker, [&] { return context.settings->current()->plex; });
                   services::PlexClient client(plex.host, plex.port, plex.token,
                                               context.outside_timeouts.value_or(services::PLEX_TIMEOUTS));
                   // The client reports no failure of its own: an unreachable server gives empty sets.
                   const auto watched = co_await net::use_then_close(client, [&] { return client.get_watched(); });
                   co_return http::json_response(watched_record(watched));
               })
        .doc("What has been watched: TMDB ids of movies, [TVDB id, season, episode] of episodes",
             http::answer_shaped(watched_shape()));
}

}  // namespace wayfold::routers
