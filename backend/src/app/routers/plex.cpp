// GET /api/plex/watched: what has been watched on the Plex Media Server, asked afresh each time.
#include "app/routers/arr_exchange.hpp"
#include "app/routers/routers.hpp"
#include "core/async.hpp"
#include "core/config.hpp"
#include "core/error_kinds.hpp"
#include "net/closing.hpp"
#include "services/plex_client.hpp"

#include <boost/describe.hpp>

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

namespace wayfold::routers {

namespace asio = boost::asio;
using http::Verb;

namespace {

struct WatchedRecord {
    std::vector<std::int64_t> movies;                   // TMDB ids
    std::vector<std::array<std::int64_t, 3>> episodes;  // TVDB id, season, episode
    static constexpr std::array required_fields{std::string_view("movies"), std::string_view("episodes")};
};
BOOST_DESCRIBE_STRUCT(WatchedRecord, (), (movies, episodes))

WatchedRecord watched_record(const services::WatchedSets& watched) {
    WatchedRecord record{{watched.movies.begin(), watched.movies.end()}, {}};
    record.episodes.reserve(watched.episodes.size());
    for (const auto& [tvdb_id, season, episode] : watched.episodes)
        record.episodes.push_back({tvdb_id, season, episode});
    return record;
}

}  // namespace

void register_plex(http::RouteGroup group, const AppContext& context) {
    group
        .async(Verb::get, "/watched",
               [&context](http::RequestContext&) -> asio::awaitable<http::Reply> {
                   // On the pool: a changed file is read again there, never on the event loop.
                   const PlexConfig plex =
                       co_await run_blocking(context.worker, [&] { return context.settings->current()->plex; });
                   auto client = stored_client<services::PlexClient>([&] {
                       return services::PlexClient(
                           plex.host, plex.port, plex.token, context.outside_timeouts.value_or(services::PLEX_TIMEOUTS),
                           services::PLEX_ID_BUDGET, net::Tls{plex.https, plex.certificate_sha256});
                   });
                   // An unreachable server gives empty sets; a section that cannot be read to its end
                   // fails the request.
                   const auto watched = co_await net::use_then_close(client, [&] { return client.get_watched(); });
                   co_return record_response(watched_record(watched));
               })
        .doc("What has been watched: TMDB ids of movies, [TVDB id, season, episode] of episodes",
             http::answer<WatchedRecord>(), {ErrorKind::outside});
}

}  // namespace wayfold::routers
