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

// The most ids one watched state may hold: the movies' TMDB ids, the episodes, and the TVDB ids
// of series on the way to them. Far above a real library's, and what a hostile section of
// distinct ids is cut off at.
inline constexpr std::size_t PLEX_ID_BUDGET = 2'000'000;

// The ids a watched state may still take, shared by the readers of its sections.
class IdBudget {
public:
    explicit IdBudget(std::size_t ids = PLEX_ID_BUDGET) : left_(ids), limit_(ids) {}
    // One id more is kept; throws net::UnexpectedAnswer once there is none left.
    void take();

private:
    std::size_t left_;
    std::size_t limit_;
};

// One XML answer read in pieces. write() and finish() throw net::UnexpectedAnswer, naming `what`,
// for a body that is not XML, declares a document type (no answer of Plex has one, and its
// entities are what makes a small answer expand), needs more than XML_MEMORY_LIMIT to be read, or
// holds an attribute the reader refuses (a viewCount, parentIndex or index that is not an integer),
// or holds more ids than the reader's budget has left.
// A reader that adds to a set keeps what it added before the failure. After a failure the reader
// takes nothing more.
// What the root element of one answer says of the listing it is a page of, and how many items
// (children of the root) the answer holds. A totalSize or offset that is not an integer fails it.
struct ListingPage {
    std::optional<std::int64_t> total_size;
    std::optional<std::int64_t> offset;
    std::int64_t items = 0;
};

class XmlAnswerReader {
public:
    XmlAnswerReader(const XmlAnswerReader&) = delete;
    XmlAnswerReader& operator=(const XmlAnswerReader&) = delete;

    void write(std::string_view piece);
    // The end of the body: fails for a document left unfinished.
    void finish();
    // The next page of the same listing follows as a document of its own: what the reader kept
    // from earlier pages stays.
    void next_document();
    const ListingPage& page() const;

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
    std::string what_;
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
    WatchedMoviesReader(std::string what, std::set<std::int64_t>& movies, IdBudget& budget)
        : XmlAnswerReader(std::move(what)), movies_(movies), budget_(budget) {}
    std::size_t without_id() const { return without_id_; }

private:
    void opened(int depth, std::string_view name, Attributes attributes) override;
    void closed(int depth, std::string_view name) override;

    void add(std::int64_t id);

    std::set<std::int64_t>& movies_;
    IdBudget& budget_;
    std::size_t without_id_ = 0;
    bool in_watched_video_ = false;
    bool found_ = false;
};

// The TVDB id of each series of a show section. A rating key longer than MAX_RATING_KEY (Plex's
// are short numbers) fails the answer: the keys are held for the whole section.
class SeriesIdsReader : public XmlAnswerReader {
public:
    static constexpr std::size_t MAX_RATING_KEY = 64;

    SeriesIdsReader(std::string what, IdBudget& budget) : XmlAnswerReader(std::move(what)), budget_(budget) {}
    TvdbIds tvdb_of;

private:
    void opened(int depth, std::string_view name, Attributes attributes) override;
    void add(std::int64_t id);

    IdBudget& budget_;
    std::optional<std::string> series_;  // the rating key of the Directory being read
};

// Adds the watched episodes of a show section's episode list, of series found in `tvdb_of`.
class WatchedEpisodesReader : public XmlAnswerReader {
public:
    WatchedEpisodesReader(std::string what, const TvdbIds& tvdb_of, std::set<EpisodeKey>& episodes, IdBudget& budget)
        : XmlAnswerReader(std::move(what)), tvdb_of_(tvdb_of), episodes_(episodes), budget_(budget) {}

private:
    void opened(int depth, std::string_view name, Attributes attributes) override;

    const TvdbIds& tvdb_of_;
    std::set<EpisodeKey>& episodes_;
    IdBudget& budget_;
};

// Whether a body held whole is a Plex's /identity: a MediaContainer that names its machine.
bool is_plex_identity(std::string_view body);

// The section list of a body held whole.
std::vector<PlexSection> read_sections(std::string_view body, std::string_view what);

}  // namespace wayfold::services
