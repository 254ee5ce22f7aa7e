// The client of a Radarr server's version-3 API: its tags, its movies that have a file, and a
// connection test. Built per backend request and closed with aclose() when the request is done.
#pragma once
#include "net/answer_object.hpp"
#include "net/http_client.hpp"

#include <boost/asio/awaitable.hpp>
#include <boost/describe.hpp>
#include <boost/json/object.hpp>

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace wayfold::services {

// One Radarr or Sonarr tag, served unchanged by the tag endpoints.
struct TagRecord {
    std::int64_t id = 0;
    std::string label;
    bool operator==(const TagRecord&) const = default;
};
BOOST_DESCRIBE_STRUCT(TagRecord, (), (id, label))

// One Radarr movie that has a file.
struct RadarrMovie {
    std::int64_t id = 0;
    std::string title;
    std::int64_t year = 0;
    std::int64_t tmdb_id = 0;
    std::vector<std::string> genres;
    std::vector<std::int64_t> tags;
    std::string file_path;  // as the Radarr server sees it
    std::int64_t file_size_bytes = 0;
    std::string quality;
    std::optional<std::string> poster_url;
    bool operator==(const RadarrMovie&) const = default;
};
BOOST_DESCRIBE_STRUCT(RadarrMovie, (),
                      (id, title, year, tmdb_id, genres, tags, file_path, file_size_bytes, quality, poster_url))

// Radarr and Sonarr answers are read with a 30-second limit on each step of an exchange.
inline constexpr net::Timeouts ARR_TIMEOUTS = net::Timeouts::all(std::chrono::seconds(30));

class RadarrClient {
public:
    // Sends nothing. The base URL is "http://" + host + ":" + port + base_url, joined as they
    // stand; an invalid one throws net::InvalidUrlError.
    RadarrClient(const std::string& host, std::int64_t port, const std::string& api_key,
                 const std::string& base_url = "", net::Timeouts timeouts = ARR_TIMEOUTS);

    // An answer other than 200 gives an empty list.
    boost::asio::awaitable<std::vector<TagRecord>> get_tags();
    // An answer other than 200 raises net::HttpStatusError; 2xx answers are read on.
    boost::asio::awaitable<std::vector<RadarrMovie>> get_movies();
    // {"connected": true}, or {"connected": false, "error": why}; never throws for a failure
    // of the exchange.
    boost::asio::awaitable<boost::json::object> test_connection();
    boost::asio::awaitable<void> aclose();

    // The client's own HTTP instance, for requests of the Library API beyond the ones above.
    net::HttpClient& http() { return _http; }

private:
    net::HttpClient _http;
};

// Readers of Radarr and Sonarr answers, shared with the Sonarr client.
std::vector<TagRecord> read_tags(std::string_view body, std::string_view what);
// The remoteUrl of the first "poster" element of `images`.
std::optional<std::string> first_poster(const net::AnswerObject& item);

}  // namespace wayfold::services
