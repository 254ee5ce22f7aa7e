/*
 * Asks a Plex server, over one HTTP client, what has been watched and whether it accepts the
 * token. get_watched() reads the section list and sends the movie and show sections through
 * read_listing(), which fetches them page by page, while read_page() streams the bytes into an XML
 * reader that adds ids to one WatchedSets. The readers share one IdBudget, and a show section
 * needs its series read before its episodes. A failed listing comes out as OutsideError, whereas
 * the connection test runs through probe() and turns a failed exchange into a result.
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

const std::string PLEX = PlexClient::SERVICE;

// Named here: GCC 12 cannot take braced lists of string literals inside a coroutine.
const net::Query MOVIE_QUERY{{"viewCount>>", "0"}, {"includeGuids", "1"}};
// No viewCount filter: this listing is read for the ids of the series, and whether something was
// watched is judged on the episodes.
const net::Query SERIES_QUERY{{"includeGuids", "1"}};
// WatchedEpisodesReader checks viewCount itself, so a server that ignores this filter still adds
// nothing unwatched.
const net::Query EPISODE_QUERY{{"type", "4"}, {"viewCount>>", "0"}};

// A key "3" gives "/library/sections/3/all"; a key "a/b" gives "/library/sections/a%2Fb/all" and
// not a deeper path.
std::string section_path(const std::string& key) {
    // The key comes from the server: encoded so that it stays one path segment.
    return "/library/sections/" + boost::urls::encode(key, boost::urls::pchars) + "/all";
}

}  // namespace

PlexClient::PlexClient(const std::string& host, std::int64_t port, const std::string& token, net::Timeouts timeouts,
                       std::size_t id_budget, net::Tls tls)
    : http_({.base_url = net::server_url(host, port, {}, tls.https),
             .headers = {{"X-Plex-Token", token}, {"Accept", "application/xml"}},
             .timeouts = timeouts,
             .service = PLEX,
             .streamed_limit = net::SECTION_STREAM_LIMIT,
             .certificate_sha256 = std::move(tls.certificate_sha256)}),
      id_budget_(id_budget) {}

// The list is held whole before it is parsed, unlike a section's listing, which is streamed.
asio::awaitable<std::vector<PlexSection>> PlexClient::get_sections() {
    const auto response = co_await http_.get("/library/sections");
    std::vector<PlexSection> sections;
    if (!response.judge(net::StatusRule::ok_or_none)) co_return sections;
    co_return read_sections(response.body, "Plex section list");
}

// One page of a listing, streamed into `reader`; the response, whatever its status. `streamed`
// counts the bytes of every page of the listing, which together may be no more than one section.
asio::awaitable<net::Response> PlexClient::read_page(const std::string& key, const net::Query& query,
                                                     std::int64_t start, XmlAnswerReader& reader,
                                                     std::uint64_t& streamed) {
    // Bytes are counted before the reader sees them, so the piece that passes the limit is not
    // parsed. The count lives in read_listing() and is not reset between pages.
    const net::BodySink sink = [&reader, &streamed](std::string_view piece) {
        streamed += piece.size();
        if (streamed > net::SECTION_STREAM_LIMIT)
            throw net::ProtocolError("its pages are larger than the " +
                                     std::to_string(net::SECTION_STREAM_LIMIT >> 30) + " GiB a section may be");
        reader.write(piece);
    };
    net::Headers paging{{"X-Plex-Container-Start", std::to_string(start)},
                        {"X-Plex-Container-Size", std::to_string(PLEX_PAGE_SIZE)}};
    auto response = co_await http_.get(section_path(key), query, sink, net::LIST_ANSWER_LIMIT,
                                       net::StatusRule::ok_or_none, std::move(paging));
    // Without a document finish() fails as unfinished XML, which would hide the status that
    // read_listing() has to judge.
    if (response.status == 200) reader.finish();
    co_return response;
}

// With a totalSize of 2300 and full pages, the requests start at 0, 1000 and 2000; the last brings
// 300 items, `start` reaches 2300 and the loop ends.
asio::awaitable<bool> PlexClient::read_listing(const std::string& key, const net::Query& query, XmlAnswerReader& reader,
                                               const std::string& what) {
    std::int64_t start = 0;
    std::uint64_t streamed = 0;
    while (true) {
        // An expat parser that was finished takes no second document, so each later page needs a
        // new one. The first page uses the one the reader was built with.
        if (start > 0) reader.next_document();
        std::optional<net::Response> response;
        try {
            response = co_await read_page(key, query, start, reader, streamed);
        } catch (const net::UnexpectedAnswer& error) {
            throw OutsideError(PLEX, error.what());  // the text names the listing
        } catch (const std::exception& error) {
            throw OutsideError(PLEX, what + ": " + error.what());
        }
        try {
            // Called for its exception alone; the status itself is sorted out below.
            response->judge(net::StatusRule::ok_or_none);  // a redirect fails it
        } catch (const net::RedirectError& error) {
            throw OutsideError(PLEX, what + ": " + error.what());
        }
        // 400 is what a Plex that wants paging answers; any status after the first page leaves
        // the listing cut short.
        if (response->status == 400 || (response->status != 200 && start > 0))
            throw OutsideError(PLEX, what + ": the page from item " + std::to_string(start) + " was answered with " +
                                         std::to_string(response->status) + " " + response->reason);
        if (response->status != 200) {
            logger("plex_client")->warn("Plex {} passed over: status {}", what, response->status);
            co_return false;
        }
        // Fetched anew in each round: next_document() replaces the parser that owns this page.
        const ListingPage& page = reader.page();
        // A server that ignores the start would send the first items again, and counting them as
        // new would reach totalSize with the rest unread. A page that gives no offset is accepted.
        if (page.offset && *page.offset != start)
            throw OutsideError(PLEX, what + ": the page from item " + std::to_string(start) +
                                         " was answered from item " + std::to_string(*page.offset));
        // No total, or more than a page: a server that does not page answered the whole listing.
        const bool whole = !page.total_size || page.items > PLEX_PAGE_SIZE;
        // Earlier pages were already counted by position, so an answer that no longer pages cannot
        // be fitted to them.
        if (whole && start > 0)
            throw OutsideError(PLEX, what + ": the page from item " + std::to_string(start) + " is not a page");
        if (whole) co_return true;
        // Advances by what came, not by what was asked: after a page of 400 items the next starts
        // at 400, so a server with smaller pages leaves no gap.
        start += page.items;
        if (start >= *page.total_size) co_return true;
        // An empty page before the total would leave `start` where it is and repeat the same
        // request without end.
        if (page.items == 0)
            throw OutsideError(PLEX, what + ": the listing ended at item " + std::to_string(start) + " of its " +
                                         std::to_string(*page.total_size));
    }
}

asio::awaitable<void> PlexClient::read_movie_section(const std::string& key, WatchedSets& watched, IdBudget& budget) {
    const std::string what = "movie section " + key;
    WatchedMoviesReader reader(what, watched.movies, budget);
    // False means that the section was passed over with its own warning, so there is nothing to
    // report on.
    if (!co_await read_listing(key, MOVIE_QUERY, reader, what)) co_return;
    if (reader.without_id() > 0)
        logger("plex_client")
            ->warn("Plex movie section {}: {} watched movies carry no TMDB id and cannot be matched", key,
                   reader.without_id());
}

// Two passes, in this order: an episode names its series only by rating key, and the TVDB id for
// that key comes from the series listing. `series` must outlive `episodes`, which keeps a
// reference to its map.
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
        // Only a redirect is fatal here, so its handler has to stand before the general one, which
        // answers with empty sets.
        sections = co_await get_sections();
    } catch (const net::RedirectError& error) {
        log->warn("Plex section list redirected: {}", error.text());
        throw OutsideError(PLEX, std::string("the section list: ") + error.what());
    } catch (const std::exception& error) {
        log->warn("Plex section list unavailable: {}", error.what());
        co_return watched;
    }
    // One budget for the whole answer, so many sections cannot together hold more ids than a
    // single one may.
    IdBudget budget(id_budget_);
    for (const PlexSection& section : sections) {
        const bool movies = section.type == "movie";
        // Sections of another type, or with none, are skipped before their key is looked at, so a
        // missing key there does no harm.
        if (!movies && section.type != "show") continue;
        try {
            if (!section.key) throw OutsideError(PLEX, "a " + *section.type + " section has no key");
            if (movies)
                co_await read_movie_section(*section.key, watched, budget);
            else
                co_await read_show_section(*section.key, watched, budget);
        } catch (const OutsideError& error) {
            // Logged and thrown on: the sets filled so far are dropped with the coroutine and no
            // partial answer is returned.
            log->warn("Plex section {} failed: {}", section.key.value_or("(no key)"), error.text());
            throw;
        }
    }
    co_return watched;
}

asio::awaitable<bool> PlexClient::test_connection() { co_return (co_await probe(false)).connected; }

asio::awaitable<ConnectionResult> PlexClient::check_connection() { co_return co_await probe(true); }

// Two steps: /identity tells whether a Plex answers at all, then /library/sections tells whether
// the token is accepted. Only HttpClientError becomes a result.
asio::awaitable<ConnectionResult> PlexClient::probe(bool reads_identity) {
    try {
        // A Plex answers /identity without the token: refused there, it is another server.
        const auto identity = co_await http_.get("/identity", {}, {}, net::PROBE_ANSWER_LIMIT);
        if (auto reason = identity.status == 200 ? std::nullopt : status_reason(identity, http_.https(), {}))
            co_return ConnectionResult{false, std::move(*reason), std::nullopt};
        // A status other than 200 gets here only when status_reason() had no words for it. The
        // body is checked for check_connection() alone; test_connection() is content with the 200.
        if (identity.status != 200 || (reads_identity && !is_plex_identity(identity.body)))
            co_return ConnectionResult{false, "Not a Plex server", std::nullopt};
        const auto sections = co_await http_.get("/library/sections", {}, {}, net::PROBE_ANSWER_LIMIT);
        if (sections.status == 200) co_return ConnectionResult{true, std::nullopt, std::nullopt};
        co_return ConnectionResult{false,
                                   status_reason(sections, http_.https(), "token")
                                       .value_or("HTTP " + std::to_string(sections.status) + " from Plex"),
                                   std::nullopt};
    } catch (const net::HttpClientError& error) {
        co_return failed_connection(error);
    }
}

asio::awaitable<void> PlexClient::aclose() { co_await http_.aclose(); }

}  // namespace wayfold::services
