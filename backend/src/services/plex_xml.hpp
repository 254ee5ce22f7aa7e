// Reading the XML answers of a Plex Media Server: the section list, and what a movie or show
// section says has been watched. Text in, records out, no exchange with the server.
#pragma once
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

namespace wayfold::services {

using EpisodeKey = std::tuple<std::int64_t, std::int64_t, std::int64_t>;  // TVDB id, season, episode

struct WatchedSets {
    std::set<std::int64_t> movies;  // TMDB ids
    std::set<EpisodeKey> episodes;
    bool operator==(const WatchedSets&) const = default;
};

// One library section as listed by the server.
struct PlexSection {
    std::optional<std::string> key;
    std::optional<std::string> type;
};

// Series rating key -> TVDB id, within one show section.
using TvdbIds = std::map<std::string, std::int64_t, std::less<>>;

// Each reader throws net::UnexpectedAnswer, naming `what`, for a body that is not XML. The two
// that add to a set keep what they added before an attribute that is not an integer stops them
// with the same failure.

// The Directory children of the section list.
std::vector<PlexSection> read_sections(const std::string& body, std::string_view what);

// Adds the TMDB ids of the watched videos of a movie section to `movies`; answers how many
// watched videos carried none.
std::size_t read_watched_movies(const std::string& body, std::string_view what, std::set<std::int64_t>& movies);

// The TVDB id of each series of a show section.
TvdbIds read_series_ids(const std::string& body, std::string_view what);

// Adds the watched episodes of a show section's episode list, of series found in `tvdb_of`.
void read_watched_episodes(const std::string& body, std::string_view what, const TvdbIds& tvdb_of,
                           std::set<EpisodeKey>& episodes);

}  // namespace wayfold::services
