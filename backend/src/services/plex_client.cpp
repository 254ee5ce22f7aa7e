#include "services/plex_client.hpp"

#include "core/logging.hpp"
#include "net/errors.hpp"
#include "net/url.hpp"

#include <boost/url/encode.hpp>
#include <boost/url/rfc/pchars.hpp>

namespace wayfold::services {

namespace asio = boost::asio;

namespace {

// Named here: GCC 12 cannot take braced lists of string literals inside a coroutine.
const net::Query MOVIE_QUERY{{"viewCount>>", "0"}, {"includeGuids", "1"}};
const net::Query SERIES_QUERY{{"includeGuids", "1"}};
const net::Query EPISODE_QUERY{{"type", "4"}, {"viewCount>>", "0"}};

std::string section_path(const std::string& key) {
    // The key comes from the server: encoded so that it stays one path segment.
    return "/library/sections/" + boost::urls::encode(key, boost::urls::pchars) + "/all";
}

}  // namespace

PlexClient::PlexClient(const std::string& host, std::int64_t port, const std::string& token, net::Timeouts timeouts)
    : http_({net::server_url(host, port), {{"X-Plex-Token", token}, {"Accept", "application/xml"}}, timeouts}) {}

asio::awaitable<std::vector<PlexSection>> PlexClient::get_sections() {
    const auto response = co_await http_.get("/library/sections");
    std::vector<PlexSection> sections;
    if (!response.judge(net::StatusRule::ok_or_none)) co_return sections;
    co_return read_sections(response.body, "Plex section list");
}

asio::awaitable<void> PlexClient::read_movie_section(const std::string& key, WatchedSets& watched) {
    const auto response = co_await http_.get(section_path(key), MOVIE_QUERY, {}, net::SECTION_ANSWER_LIMIT);
    if (!response.judge(net::StatusRule::ok_or_none)) co_return;
    const std::size_t without_id = read_watched_movies(response.body, "Plex movie section " + key, watched.movies);
    if (without_id > 0)
        logger("plex_client")
            ->warn("Plex movie section {}: {} watched movies carry no TMDB id and cannot be matched", key, without_id);
}

asio::awaitable<void> PlexClient::read_show_section(const std::string& key, WatchedSets& watched) {
    const auto series = co_await http_.get(section_path(key), SERIES_QUERY, {}, net::SECTION_ANSWER_LIMIT);
    if (!series.judge(net::StatusRule::ok_or_none)) co_return;
    const TvdbIds tvdb_of = read_series_ids(series.body, "Plex show section " + key);

    const auto episodes = co_await http_.get(section_path(key), EPISODE_QUERY, {}, net::SECTION_ANSWER_LIMIT);
    if (!episodes.judge(net::StatusRule::ok_or_none)) co_return;
    read_watched_episodes(episodes.body, "Plex episode list of section " + key, tvdb_of, watched.episodes);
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
        if (!movies && section.type != "show") continue;
        try {
            if (!section.key) throw net::UnexpectedAnswer("the section has no key");
            if (movies)
                co_await read_movie_section(*section.key, watched);
            else
                co_await read_show_section(*section.key, watched);
        } catch (const std::exception& error) {
            log->warn("Plex section {} skipped: {}", section.key.value_or("(no key)"), error.what());
        }
    }
    co_return watched;
}

asio::awaitable<bool> PlexClient::test_connection() {
    try {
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
