// The client of a Sonarr server's version-3 API: its tags, its series with episode files (with
// their seasons), one series' episodes that have a file, and a connection test (ArrClient's).
// Built per backend request and closed with aclose() when the request is done.
#pragma once
#include "core/json/records.hpp"
#include "services/arr_client.hpp"
#include "services/media_summary.hpp"

#include <boost/asio/awaitable.hpp>
#include <boost/describe.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace wayfold::services {

// The records below are served unchanged by the Shows API: members are named and ordered as the
// JSON keys.
struct SeasonRecord {
    std::int64_t seasonNumber = 0;
    std::int64_t episodeFileCount = 0;
    std::int64_t totalEpisodeCount = 0;
    std::int64_t sizeOnDisk = 0;
    bool operator==(const SeasonRecord&) const = default;
};
BOOST_DESCRIBE_STRUCT(SeasonRecord, (), (seasonNumber, episodeFileCount, totalEpisodeCount, sizeOnDisk))

struct ShowRecord {
    std::int64_t id = 0;
    std::string title;
    json::Nullable<std::int64_t> year;
    std::int64_t tvdbId = 0;
    std::vector<std::string> genres;
    json::Nullable<std::string> network;  // empty when Sonarr gives none, null only when it sends null
    std::int64_t sizeOnDisk = 0;
    json::Nullable<std::string> posterUrl;
    std::vector<std::int64_t> tags;
    std::int64_t runtimeMinutes = 0;
    std::vector<SeasonRecord> seasons;
    bool operator==(const ShowRecord&) const = default;
};
BOOST_DESCRIBE_STRUCT(ShowRecord, (),
                      (id, title, year, tvdbId, genres, network, sizeOnDisk, posterUrl, tags, runtimeMinutes, seasons))

struct EpisodeRecord {
    std::int64_t id = 0;
    std::int64_t seriesId = 0;
    std::int64_t seasonNumber = 0;
    std::int64_t episodeNumber = 0;
    std::string title;
    std::int64_t runtimeMinutes = 0;
    std::string filePath;  // as the Sonarr server sees it
    std::int64_t fileSizeBytes = 0;
    std::optional<MediaSummary> media;  // what Sonarr read of the file's streams
    bool operator==(const EpisodeRecord&) const = default;
};
BOOST_DESCRIBE_STRUCT(EpisodeRecord, (),
                      (id, seriesId, seasonNumber, episodeNumber, title, runtimeMinutes, filePath, fileSizeBytes,
                       media))

class SonarrClient : public ArrClient {
public:
    static constexpr const char* SERVICE = "Sonarr";

    // Sends nothing. The base URL is "http://" (with tls.https "https://") + host + ":" + port +
    // base_url, joined as they stand; an invalid one throws net::InvalidUrlError.
    SonarrClient(const std::string& host, std::int64_t port, const std::string& api_key,
                 const std::string& base_url = "", net::Timeouts timeouts = ARR_TIMEOUTS, net::Tls tls = {});

    // Series with an episode file in a numbered season, each with those seasons only. An answer
    // outside 2xx raises net::HttpStatusError, as for get_episodes.
    boost::asio::awaitable<std::vector<ShowRecord>> get_series();
    // The series' episodes that have a file, season 0 included.
    boost::asio::awaitable<std::vector<EpisodeRecord>> get_episodes(std::int64_t series_id);
};

}  // namespace wayfold::services
