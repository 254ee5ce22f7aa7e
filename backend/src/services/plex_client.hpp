// The client of a Plex Media Server: what has been watched (movies by TMDB id, episodes by TVDB
// series id, season and episode number) and a connection test. Answers are read as XML. Built
// per backend request and closed with aclose() when the request is done.
#pragma once
#include "net/http_client.hpp"
#include "services/connection_result.hpp"
#include "services/plex_xml.hpp"

#include <boost/asio/awaitable.hpp>

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

namespace wayfold::services {

// The items asked for in one page of a section's listing: the most a current Plex gives at once.
inline constexpr std::int64_t PLEX_PAGE_SIZE = 1000;

inline constexpr net::Timeouts PLEX_TIMEOUTS = net::Timeouts::all(std::chrono::seconds(60));

class PlexClient {
public:
    static constexpr const char* SERVICE = "Plex";

    // Sends nothing; a host or port that makes the base URL invalid throws net::InvalidUrlError.
    // `id_budget` is the most ids the watched state may hold (see IdBudget).
    PlexClient(const std::string& host, std::int64_t port, const std::string& token,
               net::Timeouts timeouts = PLEX_TIMEOUTS, std::size_t id_budget = PLEX_ID_BUDGET, net::Tls tls = {});

    // A Plex that cannot be reached, rejects the token, or answers the section list with anything
    // but its XML gives empty sets: nothing to read, nothing cut short. A redirect is another
    // matter: this Plex answers elsewhere, so it fails the answer with OutsideError naming where
    // it points, also for a section's listing. Once the sections are known, a section that cannot
    // be read to its end (the exchange fails, the XML is broken, a count is not an integer, the
    // ids pass the budget) fails the whole answer with OutsideError naming Plex and the section:
    // sets missing its watched items would read as nothing watched there. A section answered
    // with another status than 200 (but 400, which a Plex that wants paging answers) has no
    // listing and is passed over. Listings are read in pages of PLEX_PAGE_SIZE items until the
    // container's totalSize; an answer without one, or larger than a page, is the whole listing
    // of a server that does not page.
    boost::asio::awaitable<WatchedSets> get_watched();

    // True when the server answers /identity and also accepts the token: /identity answers
    // without checking it, and a wrong token would otherwise test as connected and then give an
    // empty watched state. Never throws for a failed exchange.
    boost::asio::awaitable<bool> test_connection();
    // The same requests, and why they failed in words a person can act on: a server that answers
    // /identity without a Plex's machineIdentifier is "Not a Plex server".
    boost::asio::awaitable<ConnectionResult> check_connection();
    boost::asio::awaitable<void> aclose();

private:
    // The connection test's requests; `reads_identity`: /identity must be a Plex's, not any 200.
    boost::asio::awaitable<ConnectionResult> probe(bool reads_identity);
    // The library sections; an answer other than 200 gives none. Throws on transport and XML
    // failures (get_watched catches them).
    boost::asio::awaitable<std::vector<PlexSection>> get_sections();
    // One listing of a section, page by page, each streamed into `reader` as it arrives; false
    // when the server answered the first page with another status than 200 (but a redirect or
    // 400). Every failure is thrown as OutsideError naming `what`.
    boost::asio::awaitable<bool> read_listing(const std::string& key, const net::Query& query, XmlAnswerReader& reader,
                                              const std::string& what);
    boost::asio::awaitable<net::Response> read_page(const std::string& key, const net::Query& query, std::int64_t start,
                                                    XmlAnswerReader& reader, std::uint64_t& streamed);
    boost::asio::awaitable<void> read_movie_section(const std::string& key, WatchedSets& watched, IdBudget& budget);
    boost::asio::awaitable<void> read_show_section(const std::string& key, WatchedSets& watched, IdBudget& budget);

    net::HttpClient http_;
    std::size_t id_budget_;
};

}  // namespace wayfold::services
