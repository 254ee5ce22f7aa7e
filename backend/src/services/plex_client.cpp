/*
 * Reads what a Plex server counts as watched and tests whether the server can be used.
 * get_watched() fetches the section list, then walks the movie and show sections one after
 * another; each listing streams through read_listing() into an XML reader that fills one shared
 * WatchedSets. A failed section list gives empty sets, while a failed section throws, so the sets
 * filled up to then never reach the caller.
 */
#include "services/plex_client.hpp"

#include "core/logging.hpp"
#include "net/errors.hpp"
#include "net/url.hpp"

#include <boost/url/encode.hpp>
#include <boost/url/rfc/pchars.hpp>

namespace wayfold::services {

namespace asio = boost::asio;

namespace {

const std::string PLEX = "Plex";

// Named here: GCC 12 cannot take braced lists of string literals inside a coroutine.
const net::Query MOVIE_QUERY{{"viewCount>>", "0"}, {"includeGuids", "1"}};
// No viewCount filter: this listing only ties series keys to ids, and the episodes decide what was
// watched.
const net::Query SERIES_QUERY{{"includeGuids", "1"}};
const net::Query EPISODE_QUERY{{"type", "4"}, {"viewCount>>", "0"}};

// A key of 12 gives /library/sections/12/all; in a key of 1/2?x the marks are escaped, giving
// 1%2F2%3Fx.
std::string section_path(const std::string& key) {
    // The key comes from the server: encoded so that it stays one path segment.
    return "/library/sections/" + boost::urls::encode(key, boost::urls::pchars) + "/all";
}

}  // namespace

PlexClient::PlexClient(const std::string& host, std::int64_t port, const std::string& token, net::Timeouts timeouts)
    : http_({.base_url = net::server_url(host, port),
             .headers = {{"X-Plex-Token", token}, {"Accept", "application/xml"}},
             .timeouts = timeouts,
             .service = PLEX,
             .streamed_limit = net::SECTION_STREAM_LIMIT}) {}

asio::awaitable<std::vector<PlexSection>> PlexClient::get_sections() {
    const auto response = co_await http_.get("/library/sections");
    std::vector<PlexSection> sections;
    if (!response.judge(net::StatusRule::ok_or_none)) co_return sections;
    co_return read_sections(response.body, "Plex section list");
}

asio::awaitable<bool> PlexClient::read_listing(const std::string& key, const net::Query& query, XmlAnswerReader& reader,
                                               const std::string& what) {
    const net::BodySink sink = [&reader](std::string_view piece) { reader.write(piece); };
    try {
        const auto response =
            co_await http_.get(section_path(key), query, sink, net::LIST_ANSWER_LIMIT, net::StatusRule::ok_or_none);
        if (!response.judge(net::StatusRule::ok_or_none)) {
            logger("plex_client")->warn("Plex {} passed over: status {}", what, response.status);
            co_return false;
        }
        // Throws when the XML ended early, so that a listing cut short cannot pass for a whole
        // one.
        reader.finish();
    } catch (const net::UnexpectedAnswer& error) {
        // The reader has already put `what` in front of this text; the general branch below would
        // name the listing twice.
        throw OutsideError(PLEX, error.what());  // the text names the listing
    } catch (const std::exception& error) {
        throw OutsideError(PLEX, what + ": " + error.what());
    }
    co_return true;
}

asio::awaitable<void> PlexClient::read_movie_section(const std::string& key, WatchedSets& watched) {
    const std::string what = "movie section " + key;
    // Ids enter watched.movies while the listing still streams, so a failure midway leaves some
    // there; get_watched() rethrows and they go no further.
    WatchedMoviesReader reader(what, watched.movies);
    if (!co_await read_listing(key, MOVIE_QUERY, reader, what)) co_return;
    if (reader.without_id() > 0)
        logger("plex_client")
            ->warn("Plex movie section {}: {} watched movies carry no TMDB id and cannot be matched", key,
                   reader.without_id());
}

asio::awaitable<void> PlexClient::read_show_section(const std::string& key, WatchedSets& watched) {
    const std::string series_what = "show section " + key;
    SeriesIdsReader series(series_what);
    // The series must be read first and whole: an episode names its series by key alone, and that
    // key is looked up as the episode arrives. Without this listing no episode could be matched,
    // so the second is not requested.
    if (!co_await read_listing(key, SERIES_QUERY, series, series_what)) co_return;

    const std::string episodes_what = "episode list of section " + key;
    WatchedEpisodesReader episodes(episodes_what, series.tvdb_of, watched.episodes);
    co_await read_listing(key, EPISODE_QUERY, episodes, episodes_what);
}

asio::awaitable<WatchedSets> PlexClient::get_watched() {
    WatchedSets watched;
    const auto log = logger("plex_client");
    std::vector<PlexSection> sections;
    try {
        sections = co_await get_sections();
    } catch (const std::exception& error) {
        log->warn("Plex section list unavailable: {}", error.what());
        co_return watched;
    }
    for (const PlexSection& section : sections) {
        const bool movies = section.type == "movie";
        // Comes before the key check, so a section of another type may lack a key. A section
        // without a type equals neither text and is skipped too, which is what makes *section.type
        // valid below.
        if (!movies && section.type != "show") continue;
        try {
            if (!section.key) throw OutsideError(PLEX, "a " + *section.type + " section has no key");
            if (movies)
                co_await read_movie_section(*section.key, watched);
            else
                co_await read_show_section(*section.key, watched);
        } catch (const OutsideError& error) {
            log->warn("Plex section {} failed: {}", section.key.value_or("(no key)"), error.text());
            throw;
        }
    }
    co_return watched;
}

asio::awaitable<bool> PlexClient::test_connection() {
    try {
        // Only the two statuses decide; neither body is parsed.
        const auto identity = co_await http_.get("/identity", {}, {}, net::PROBE_ANSWER_LIMIT);
        if (!identity.judge(net::StatusRule::ok_or_none)) co_return false;
        const auto sections = co_await http_.get("/library/sections", {}, {}, net::PROBE_ANSWER_LIMIT);
        co_return sections.judge(net::StatusRule::ok_or_none);
    } catch (const net::HttpClientError&) {
        co_return false;
    }
}

asio::awaitable<void> PlexClient::aclose() { co_await http_.aclose(); }

}  // namespace wayfold::services
