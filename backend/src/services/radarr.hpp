// The client of a Radarr server's version-3 API: its tags, its movies that have a file, and a
// connection test (ArrClient's). Built per backend request and closed with aclose() when the
// request is done.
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

// One Radarr movie that has a file, served unchanged by the Movies API: members are named and
// ordered as the JSON keys.
struct MovieRecord {
    std::int64_t id = 0;
    std::string title;
    std::int64_t year = 0;
    std::int64_t tmdbId = 0;
    std::vector<std::string> genres;
    std::vector<std::int64_t> tags;
    std::string filePath;  // as the Radarr server sees it
    std::int64_t fileSizeBytes = 0;
    std::string quality;
    json::Nullable<std::string> posterUrl;
    std::optional<MediaSummary> media;  // what Radarr read of the file's streams
    bool operator==(const MovieRecord&) const = default;
};
BOOST_DESCRIBE_STRUCT(MovieRecord, (),
                      (id, title, year, tmdbId, genres, tags, filePath, fileSizeBytes, quality, posterUrl, media))

class RadarrClient : public ArrClient {
public:
    static constexpr const char* SERVICE = "Radarr";

    // Sends nothing. The base URL is "http://" (with tls.https "https://") + host + ":" + port +
    // base_url, joined as they stand; an invalid one throws net::InvalidUrlError.
    RadarrClient(const std::string& host, std::int64_t port, const std::string& api_key,
                 const std::string& base_url = "", net::Timeouts timeouts = ARR_TIMEOUTS, net::Tls tls = {});

    // An answer other than 200 raises net::HttpStatusError; 2xx answers are read on.
    boost::asio::awaitable<std::vector<MovieRecord>> get_movies();
    // The whole movie list read as it arrives (see get_list), for readings of it beyond
    // get_movies(); a status that `rule` does not take as the list raises.
    template <class Read>
    boost::asio::awaitable<std::vector<RecordOf<Read>>> get_movie_list(
        const net::Shape& shape, Read read, net::StatusRule rule = net::StatusRule::success) {
        return get_list("/api/v3/movie", shape, "Radarr movie list", std::move(read), rule);
    }
};

}  // namespace wayfold::services
