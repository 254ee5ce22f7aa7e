// Reading the XML answers of a Plex Media Server: the section list, and what a movie or show
// section says has been watched. Text in, records out, no exchange with the server. A section is
// read as its pieces arrive and only what it says was watched is kept, so that a section of any
// size is read in bounded memory.
#pragma once
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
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

// The most the XML parser of one answer may hold at once: far above what an element of a real
// answer needs, and what a hostile one (an endless tag, names without end) is cut off at.
inline constexpr std::size_t XML_MEMORY_LIMIT = 16 * 1024 * 1024;

// One XML answer read in pieces. write() and finish() throw net::UnexpectedAnswer, naming `what`,
// for a body that is not XML, declares a document type (no answer of Plex has one, and its
// entities are what makes a small answer expand), needs more than XML_MEMORY_LIMIT to be read, or
// holds an attribute the reader refuses (a viewCount, parentIndex or index that is not an integer).
// A reader that adds to a set keeps what it added before the failure. After a failure the reader
// takes nothing more.
class XmlAnswerReader {
public:
    XmlAnswerReader(const XmlAnswerReader&) = delete;
    XmlAnswerReader& operator=(const XmlAnswerReader&) = delete;

    void write(std::string_view piece);
    // The end of the body: fails for a document left unfinished.
    void finish();

protected:
    explicit XmlAnswerReader(std::string what);
    virtual ~XmlAnswerReader();

    // Attributes as expat gives them: name, value, ..., ending with a null name.
    using Attributes = const char* const*;
    // An element opens or closes at `depth`: the root element is at 0, its children at 1.
    virtual void opened(int depth, std::string_view name, Attributes attributes) = 0;
    virtual void closed(int depth, std::string_view name);

private:
    struct Parser;
    std::unique_ptr<Parser> parser_;
};

// The Directory children of the section list.
class SectionListReader : public XmlAnswerReader {
public:
    explicit SectionListReader(std::string what) : XmlAnswerReader(std::move(what)) {}
    std::vector<PlexSection> sections;

private:
    void opened(int depth, std::string_view name, Attributes attributes) override;
};

// Adds the TMDB ids of the watched videos of a movie section to `movies`, and counts the watched
// videos that carry none.
class WatchedMoviesReader : public XmlAnswerReader {
public:
    WatchedMoviesReader(std::string what, std::set<std::int64_t>& movies)
        : XmlAnswerReader(std::move(what)), movies_(movies) {}
    std::size_t without_id() const { return without_id_; }

private:
    void opened(int depth, std::string_view name, Attributes attributes) override;
    void closed(int depth, std::string_view name) override;

    std::set<std::int64_t>& movies_;
    std::size_t without_id_ = 0;
    bool in_watched_video_ = false;
    bool found_ = false;
};

// The TVDB id of each series of a show section.
class SeriesIdsReader : public XmlAnswerReader {
public:
    explicit SeriesIdsReader(std::string what) : XmlAnswerReader(std::move(what)) {}
    TvdbIds tvdb_of;

private:
    void opened(int depth, std::string_view name, Attributes attributes) override;

    std::optional<std::string> series_;  // the rating key of the Directory being read
};

// Adds the watched episodes of a show section's episode list, of series found in `tvdb_of`.
class WatchedEpisodesReader : public XmlAnswerReader {
public:
    WatchedEpisodesReader(std::string what, const TvdbIds& tvdb_of, std::set<EpisodeKey>& episodes)
        : XmlAnswerReader(std::move(what)), tvdb_of_(tvdb_of), episodes_(episodes) {}

private:
    void opened(int depth, std::string_view name, Attributes attributes) override;

    const TvdbIds& tvdb_of_;
    std::set<EpisodeKey>& episodes_;
};

// The section list of a body held whole.
std::vector<PlexSection> read_sections(std::string_view body, std::string_view what);

}  // namespace wayfold::services
