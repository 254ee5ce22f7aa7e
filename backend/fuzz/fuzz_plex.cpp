// Text into the readers of Plex's XML answers: each either reads it or refuses it as an unexpected
// answer, and an episode it adds always belongs to a series whose TVDB id it read.
#include "fuzz_support.hpp"
#include "net/errors.hpp"
#include "services/plex_xml.hpp"

#include <algorithm>

using namespace wayfold;

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, std::size_t size) {
    const std::string body(reinterpret_cast<const char*>(data), size);
    try {
        (void)services::read_sections(body, "sections");
    } catch (const net::UnexpectedAnswer&) {
    }
    std::set<std::int64_t> movies;
    try {
        (void)services::read_watched_movies(body, "movies", movies);
    } catch (const net::UnexpectedAnswer&) {
    }
    services::TvdbIds series;
    try {
        series = services::read_series_ids(body, "series");
    } catch (const net::UnexpectedAnswer&) {
    }
    std::set<services::EpisodeKey> episodes;
    try {
        services::read_watched_episodes(body, "episodes", series, episodes);
    } catch (const net::UnexpectedAnswer&) {
    }
    for (const services::EpisodeKey& episode : episodes) {
        const std::int64_t tvdb_id = std::get<0>(episode);
        fuzz::require(tvdb_id != 0, "an episode of a series without a TVDB id");
        const auto read = [&](const auto& entry) { return entry.second == tvdb_id; };
        fuzz::require(std::any_of(series.begin(), series.end(), read), "an episode of a series that was not read");
    }
    return 0;
}
