#include "services/plex_client.hpp"

#include "core/logging.hpp"
#include "core/text.hpp"
#include "net/errors.hpp"
#include "net/url.hpp"

#include <boost/url/encode.hpp>
#include <boost/url/parse.hpp>
#include <boost/url/rfc/pchars.hpp>

namespace wayfold::services {

namespace asio = boost::asio;

namespace {

const std::string PLEX = PlexClient::SERVICE;

// Named here: GCC 12 cannot take braced lists of string literals inside a coroutine.
const net::Query MOVIE_QUERY{{"viewCount>>", "0"}, {"includeGuids", "1"}};
const net::Query SERIES_QUERY{{"includeGuids", "1"}};
const net::Query EPISODE_QUERY{{"type", "4"}, {"viewCount>>", "0"}};

std::string section_path(const std::string& key) {
    // The key comes from the server: encoded so that it stays one path segment.
    return "/library/sections/" + boost::urls::encode(key, boost::urls::pchars) + "/all";
}

// A redirect: this Plex answers elsewhere, and reading no sections would tell nothing watched.
class Redirected : public OutsideError {
public:
    Redirected(const std::string& what, const net::Response& response)
        : OutsideError(PLEX, what + " redirects to " + where_to(response)) {}

private:
    // Where the answer points, without what a query or user information may carry (a token),
    // and cut short: the text is the server's.
    static std::string where_to(const net::Response& response) {
        const auto location = response.headers.find(boost::beast::http::field::location);
        if (location == response.headers.end()) return "an address it does not give";
        const auto url = boost::urls::parse_uri_reference(location->value());
        if (!url) return "an address that is not a URL";
        std::string text;
        if (url->has_scheme()) text = std::string(url->scheme()) + ":";
        if (url->has_authority()) text += "//" + std::string(url->encoded_host_and_port());
        text += url->encoded_path();
        return text::utf8_prefix(text, 200);
    }
};

void refuse_redirect(const std::string& what, const net::Response& response) {
    if (response.status >= 300 && response.status < 400) throw Redirected(what, response);
}

}  // namespace

PlexClient::PlexClient(const std::string& host, std::int64_t port, const std::string& token, net::Timeouts timeouts,
                       std::size_t id_budget)
    : http_({.base_url = net::server_url(host, port),
             .headers = {{"X-Plex-Token", token}, {"Accept", "application/xml"}},
             .timeouts = timeouts,
             .service = PLEX,
             .streamed_limit = net::SECTION_STREAM_LIMIT}),
      id_budget_(id_budget) {}

asio::awaitable<std::vector<PlexSection>> PlexClient::get_sections() {
    const auto response = co_await http_.get("/library/sections");
    refuse_redirect("the section list", response);
    std::vector<PlexSection> sections;
    if (!response.judge(net::StatusRule::ok_or_none)) co_return sections;
    co_return read_sections(response.body, "Plex section list");
}

asio::awaitable<bool> PlexClient::read_listing(const std::string& key, const net::Query& query, XmlAnswerReader& reader,
                                               const std::string& what) {
    const net::BodySink sink = [&reader](std::string_view piece) { reader.write(piece); };
    std::optional<net::Response> response;
    try {
        response =
            co_await http_.get(section_path(key), query, sink, net::LIST_ANSWER_LIMIT, net::StatusRule::ok_or_none);
        if (response->judge(net::StatusRule::ok_or_none)) reader.finish();
    } catch (const net::UnexpectedAnswer& error) {
        throw OutsideError(PLEX, error.what());  // the text names the listing
    } catch (const std::exception& error) {
        throw OutsideError(PLEX, what + ": " + error.what());
    }
    refuse_redirect(what, *response);
    if (!response->judge(net::StatusRule::ok_or_none)) {
        logger("plex_client")->warn("Plex {} passed over: status {}", what, response->status);
        co_return false;
    }
    co_return true;
}

asio::awaitable<void> PlexClient::read_movie_section(const std::string& key, WatchedSets& watched, IdBudget& budget) {
    const std::string what = "movie section " + key;
    WatchedMoviesReader reader(what, watched.movies, budget);
    if (!co_await read_listing(key, MOVIE_QUERY, reader, what)) co_return;
    if (reader.without_id() > 0)
        logger("plex_client")
            ->warn("Plex movie section {}: {} watched movies carry no TMDB id and cannot be matched", key,
                   reader.without_id());
}

asio::awaitable<void> PlexClient::read_show_section(const std::string& key, WatchedSets& watched, IdBudget& budget) {
    const std::string series_what = "show section " + key;
    SeriesIdsReader series(series_what, budget);
    if (!co_await read_listing(key, SERIES_QUERY, series, series_what)) co_return;

    const std::string episodes_what = "episode list of section " + key;
    WatchedEpisodesReader episodes(episodes_what, series.tvdb_of, watched.episodes, budget);
    co_await read_listing(key, EPISODE_QUERY, episodes, episodes_what);
}

asio::awaitable<WatchedSets> PlexClient::get_watched() {
    WatchedSets watched;
    const auto log = logger("plex_client");
    std::vector<PlexSection> sections;
    try {
        sections = co_await get_sections();
    } catch (const Redirected& error) {
        log->warn("Plex section list redirected: {}", error.text());
        throw;
    } catch (const std::exception& error) {
        log->warn("Plex section list unavailable: {}", error.what());
        co_return watched;
    }
    IdBudget budget(id_budget_);
    for (const PlexSection& section : sections) {
        const bool movies = section.type == "movie";
        if (!movies && section.type != "show") continue;
        try {
            if (!section.key) throw OutsideError(PLEX, "a " + *section.type + " section has no key");
            if (movies)
                co_await read_movie_section(*section.key, watched, budget);
            else
                co_await read_show_section(*section.key, watched, budget);
        } catch (const OutsideError& error) {
            log->warn("Plex section {} failed: {}", section.key.value_or("(no key)"), error.text());
            throw;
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
