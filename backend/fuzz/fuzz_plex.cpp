// Text into the readers of Plex's XML answers, fed whole and in pieces of a size the input's last
// byte chooses (1 to 256 bytes, so that pieces end inside names, attributes and UTF-8 sequences):
// each reader either reads it or refuses it as an unexpected answer, the same fed either way, and
// an episode it adds always belongs to a series whose TVDB id it read.
#include "fuzz_support.hpp"
#include "net/errors.hpp"
#include "services/plex_xml.hpp"

#include <algorithm>
#include <string_view>

using namespace wayfold;

namespace {

struct Read {
    unsigned refused = 0;  // a bit for each reader that refused the body
    std::vector<services::PlexSection> sections;
    std::set<std::int64_t> movies;
    std::size_t without_id = 0;
    services::TvdbIds series;
    std::set<services::EpisodeKey> episodes;
};

// Feeds `body` to `reader` in pieces of `piece` bytes; true when it was refused.
bool refused(services::XmlAnswerReader& reader, std::string_view body, std::size_t piece) {
    try {
        for (std::size_t at = 0; at < body.size(); at += piece) reader.write(body.substr(at, piece));
        reader.finish();
        return false;
    } catch (const net::UnexpectedAnswer&) {
        return true;
    }
}

Read read_all(std::string_view body, std::size_t piece) {
    Read read;
    services::SectionListReader sections("sections");
    read.refused = refused(sections, body, piece) ? 1u : 0u;
    read.sections = std::move(sections.sections);
    // Small, so that fuzzed bodies run out of it too.
    services::IdBudget budget(8);
    services::WatchedMoviesReader movies("movies", read.movies, budget);
    read.refused |= refused(movies, body, piece) ? 2u : 0u;
    read.without_id = movies.without_id();
    services::SeriesIdsReader series("series", budget);
    read.refused |= refused(series, body, piece) ? 4u : 0u;
    read.series = std::move(series.tvdb_of);
    services::WatchedEpisodesReader episodes("episodes", read.series, read.episodes, budget);
    read.refused |= refused(episodes, body, piece) ? 8u : 0u;
    return read;
}

bool same_sections(const std::vector<services::PlexSection>& a, const std::vector<services::PlexSection>& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](const auto& x, const auto& y) { return x.key == y.key && x.type == y.type; });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, std::size_t size) {
    if (size == 0) return 0;
    const std::string_view body(reinterpret_cast<const char*>(data), size - 1);
    const std::size_t piece = std::size_t(data[size - 1]) + 1;
    const Read whole = read_all(body, std::max<std::size_t>(body.size(), 1));
    const Read pieces = read_all(body, piece);

    fuzz::require(whole.refused == pieces.refused,
                  "a reader refused the body fed whole but not in pieces, or the other way");
    fuzz::require(same_sections(whole.sections, pieces.sections), "other sections when fed in pieces");
    fuzz::require(whole.movies == pieces.movies && whole.without_id == pieces.without_id,
                  "other movies when fed in pieces");
    fuzz::require(whole.series == pieces.series, "other series when fed in pieces");
    fuzz::require(whole.episodes == pieces.episodes, "other episodes when fed in pieces");
    for (const services::EpisodeKey& episode : pieces.episodes) {
        const std::int64_t tvdb_id = std::get<0>(episode);
        fuzz::require(tvdb_id != 0, "an episode of a series without a TVDB id");
        const auto read = [&](const auto& entry) { return entry.second == tvdb_id; };
        fuzz::require(std::any_of(pieces.series.begin(), pieces.series.end(), read),
                      "an episode of a series that was not read");
    }
    return 0;
}
