// GET /api/shows (cached), /api/shows/tags and /api/shows/{series_id}/episodes, from Sonarr;
// /api/shows/on-drive, the cached series' episodes already in the TV folder, and
// /api/shows/{series_id}/on-drive, one series' episodes there.
#include "app/routers/catalogue.hpp"
#include "app/routers/on_drive.hpp"
#include "services/sonarr.hpp"

#include <boost/json.hpp>

#include <memory>

namespace wayfold::routers {

namespace asio = boost::asio;
using http::Verb;

namespace {

using services::SonarrClient;

// Places the episodes one by one, then asks find_on_drive about them all in one call. It can
// block, so both routes that reach it run it on the worker pool.
services::OnDriveRecord episodes_on_drive(const std::vector<services::EpisodeRecord>& episodes,
                                          const DrivePlaces& placer) {
    std::vector<services::DrivePlace> places;
    places.reserve(episodes.size());
    for (const auto& episode : episodes) places.push_back(placer.place(episode.id, episode.filePath));
    return services::find_on_drive(places);
}

// Every cached series' episodes, kept with the series list they were asked for: a refreshed list
// is a new text, and its episodes are asked for again. Touched only on the event loop.
struct EpisodeCache {
    // Compared as a pointer, not by its text. Holding it also keeps the old list alive, so a new
    // list cannot take its address and pass for it.
    std::shared_ptr<const std::string> series_list;
    std::vector<std::pair<std::int64_t, std::vector<services::EpisodeRecord>>> episodes;
};

// Reads the ids out of the list's JSON text, in its order. The Boost.JSON accessors throw when the
// text is not an array, or when an entry lacks an id or has one that is not a whole number, so a
// malformed list gives an error rather than a shorter answer.
std::vector<std::int64_t> series_ids(const std::string& list) {
    const boost::json::value series = boost::json::parse(list);
    std::vector<std::int64_t> ids;
    for (const auto& show : series.as_array()) ids.push_back(show.at("id").as_int64());
    return ids;
}

// One placer serves all the series, so the destination folder is judged once rather than per
// series. Series 7 with ten episodes, two of them found, gives 7, 10 and those two ids; a series
// without episodes keeps its entry, with 0 and no ids.
services::ShowsOnDriveRecord shows_on_drive(const EpisodeCache& cache, const StorageConfig& storage) {
    const auto placer = DrivePlaces::episodes(storage);
    services::ShowsOnDriveRecord answer;
    answer.series.reserve(cache.episodes.size());
    for (const auto& [id, episodes] : cache.episodes)
        answer.series.push_back(
            {id, static_cast<std::int64_t>(episodes.size()), episodes_on_drive(episodes, placer).on_drive});
    return answer;
}

}  // namespace

void register_shows(http::RouteGroup group, const AppContext& context) {
    const auto cache = register_catalogue(group, context, &AppConfig::sonarr, &SonarrClient::get_series,
                                          {"The series, from Sonarr; kept until refresh=true", "Sonarr's tags"});
    // Replaced whole, never changed: a request holds the one it started with.
    auto episodes = std::make_shared<std::shared_ptr<const EpisodeCache>>();
    group
        .async(Verb::get, "/on-drive",
               [&context, cache, episodes](http::RequestContext&) -> asio::awaitable<http::Reply> {
                   const auto list =
                       co_await cached_list(context, &AppConfig::sonarr, &SonarrClient::get_series, *cache, false);
                   if (!*episodes || (*episodes)->series_list != list) {
                       // One client for the whole list: its connection is kept from series to series.
                       using Episodes = decltype(EpisodeCache::episodes);
                       // The series are asked for one after another into a local vector. If one
                       // fails, the exception leaves before *episodes is assigned, so the cache
                       // never holds part of a list and the next request starts again.
                       Episodes fetched = co_await with_arr<SonarrClient>(
                           context, &AppConfig::sonarr, [&list](SonarrClient& client) -> asio::awaitable<Episodes> {
                               Episodes all;
                               for (const std::int64_t id : series_ids(*list))
                                   all.emplace_back(id, co_await client.get_episodes(id));
                               co_return all;
                           });
                       *episodes = std::make_shared<const EpisodeCache>(EpisodeCache{list, std::move(fetched)});
                   }
                   // This copy of the pointer keeps the cache alive while the worker reads it:
                   // another request may put a newer one in *episodes during the await.
                   const std::shared_ptr<const EpisodeCache> held = *episodes;
                   // The settings are read at each request, so a changed TV folder counts at once
                   // without asking Sonarr for the episodes again.
                   const auto found = co_await run_blocking(
                       context.worker, [&] { return shows_on_drive(*held, context.settings->current()->storage); });
                   co_return record_response(found);
               })
        .doc(
            "For each listed series, its episodes with a file and the ids of those in the TV folder, where the "
            "queue would copy them under the current settings; the episodes are asked of Sonarr once per list",
            http::answer<services::ShowsOnDriveRecord>(), {ErrorKind::outside});
    group
        .async(Verb::get, "/{series_id:int}/episodes",
               [&context](http::RequestContext& cx) -> asio::awaitable<http::Reply> {
                   const std::int64_t series_id = cx.path_int("series_id");
                   // Asked of Sonarr on each request: this route neither reads nor fills the
                   // episode cache of /on-drive.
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
                       // DrivePlaces keeps a reference to the storage settings, so this pointer
                       // holds them in place until the search is done. The lambda's own reference
                       // captures hold because the coroutine waits for it.
                       const auto settings = context.settings->current();
                       return episodes_on_drive(episodes, DrivePlaces::episodes(settings->storage));
                   });
                   co_return record_response(found);
               })
        .doc(
            "The ids of a series' episodes whose file is in the TV folder, where the queue would copy it under "
            "the current settings",
            http::answer<services::OnDriveRecord>(), {ErrorKind::outside});
}

}  // namespace wayfold::routers
