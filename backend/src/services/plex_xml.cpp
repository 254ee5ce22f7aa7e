/*
 * Turns XML answers into records while their bytes arrive. write() feeds expat, whose callbacks in
 * Parser track the depth and hand each element to opened() and closed() of the derived reader,
 * which keeps only what it needs. Expat's memory is charged to a Budget per parser, the ids kept
 * to an IdBudget shared between readers. A failure inside a callback is stored and thrown by
 * parse() once expat has returned. A body is complete only after finish(), and next_document()
 * must come before the bytes of a further page.
 */
#include "services/plex_xml.hpp"

#include "net/errors.hpp"

#include <expat.h>

#include <algorithm>
#include <charconv>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <new>

namespace wayfold::services {

namespace {

// Legacy agents carry the id in the item's own guid ("com.plexapp.agents.themoviedb://603?lang=en")
// and list no Guid children.
constexpr std::string_view LEGACY_TMDB = "com.plexapp.agents.themoviedb://";
constexpr std::string_view LEGACY_TVDB = "com.plexapp.agents.thetvdb://";

// The whole text must be the number: "603" gives 603, while "603a", an empty text and a value too
// large for 64 bits give none. The '+' is removed by hand because from_chars does not take one.
std::optional<std::int64_t> parse_int(std::string_view text) {
    if (text.starts_with('+')) text.remove_prefix(1);
    std::int64_t value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc{} || end != text.data() + text.size() || text.empty()) return std::nullopt;
    return value;
}

// The integer after `prefix`, as in "tmdb://603"; none for another prefix or a rest that is not
// an integer.
std::optional<std::int64_t> prefixed_id(std::string_view id, std::string_view prefix) {
    if (!id.starts_with(prefix)) return std::nullopt;
    return parse_int(id.substr(prefix.size()));
}

// The id of a legacy guid: the part after the prefix up to "?" or "/".
std::optional<std::int64_t> legacy_id(std::string_view guid, std::string_view prefix) {
    if (!guid.starts_with(prefix)) return std::nullopt;
    guid.remove_prefix(prefix.size());
    return parse_int(guid.substr(0, guid.find_first_of("?/")));
}

using Attributes = const char* const*;

// Names and values alternate, hence the step of two; the null that ends the list stands where a
// name would.
const char* find_attribute(Attributes attributes, const char* name) {
    for (; *attributes; attributes += 2)
        if (std::strcmp(attributes[0], name) == 0) return attributes[1];
    return nullptr;
}

// Copies the value, since expat's attribute strings last only as long as the handler call.
std::optional<std::string> attribute(Attributes attributes, const char* name) {
    const char* found = find_attribute(attributes, name);
    if (!found) return std::nullopt;
    return std::string(found);
}

// Empty when the attribute is missing.
std::string_view attribute_text(Attributes attributes, const char* name) {
    const char* found = find_attribute(attributes, name);
    return found ? std::string_view(found) : std::string_view();
}

// An attribute that must be an integer when it is there; a text that is not one fails the answer.
std::int64_t int_attribute(Attributes attributes, const char* name) {
    const std::string_view text = attribute_text(attributes, name);
    const auto value = parse_int(text);
    // A missing attribute reads as an empty text and would fail here too, so callers check for it
    // first.
    if (!value) throw net::UnexpectedAnswer(std::string(name) + " '" + std::string(text) + "' is not an integer");
    return *value;
}

// Tells missing from empty: a missing totalSize gives none, but totalSize="" fails the answer.
std::optional<std::int64_t> optional_int_attribute(Attributes attributes, const char* name) {
    if (!find_attribute(attributes, name)) return std::nullopt;
    return int_attribute(attributes, name);
}

// A missing or empty viewCount reads as 0.
std::int64_t view_count(Attributes attributes) {
    return attribute_text(attributes, "viewCount").empty() ? 0 : int_attribute(attributes, "viewCount");
}

// What the parser of one answer holds, counted through expat's memory functions, which take no
// context: the reader that calls into expat names itself for the allocations made meanwhile, and
// each allocation remembers whom it was charged to.
struct Budget {
    // Bytes expat asked for and has not freed, without the Charge headers; never above
    // XML_MEMORY_LIMIT.
    std::size_t used = 0;
    // Lets parse() tell a refusal by the limit from a malloc that failed.
    bool exceeded = false;
};

// Set only while a Charging lives, which spans single expat calls and no suspension of a
// coroutine. Being per thread, it keeps parsers on different threads from charging each other.
thread_local Budget* charged = nullptr;

// Stands directly before each block given to expat. The alignment makes its size a multiple of the
// strictest one, so the memory behind it is aligned as malloc's would be.
struct alignas(std::max_align_t) Charge {
    Budget* budget;
    std::size_t size;
};

Charge* charge_of(void* pointer) { return reinterpret_cast<Charge*>(static_cast<char*>(pointer) - sizeof(Charge)); }

// Compares with what is left instead of adding, so a huge `more` cannot wrap around. With 15 MiB
// used, a request for 2 MiB is refused because only 1 MiB remains.
bool affordable(Budget& budget, std::size_t more) {
    if (more > XML_MEMORY_LIMIT - budget.used) {
        budget.exceeded = true;
        return false;
    }
    return true;
}

// Needs a living Charging, as `charged` is used unchecked. The limit is tested first, which also
// keeps the sum with the header from overflowing. Null is how expat learns that memory ran out.
void* budget_malloc(std::size_t size) {
    Budget& budget = *charged;
    if (!affordable(budget, size)) return nullptr;
    void* raw = std::malloc(sizeof(Charge) + size);
    if (!raw) return nullptr;
    budget.used += size;
    return new (raw) Charge{&budget, size} + 1;
}

// Credits the budget written in the header, not `charged`, so a parser can be freed with no
// Charging in place.
void budget_free(void* pointer) {
    if (!pointer) return;
    Charge* charge = charge_of(pointer);
    charge->budget->used -= charge->size;
    std::free(charge);
}

// Only the growth is checked: going from 1000 to 3000 bytes needs 2000 more. On failure the old
// block and its charge stay as they were, as realloc's contract asks.
void* budget_realloc(void* pointer, std::size_t size) {
    if (!pointer) return budget_malloc(size);
    Charge* charge = charge_of(pointer);
    Budget& budget = *charge->budget;
    const std::size_t old_size = charge->size;
    if (size > old_size && !affordable(budget, size - old_size)) return nullptr;
    void* raw = std::realloc(charge, sizeof(Charge) + size);
    if (!raw) return nullptr;
    // Uses the values read before realloc, because the old header may be gone. Changed only after
    // success, so the count matches what is held.
    budget.used = budget.used - old_size + size;
    return new (raw) Charge{&budget, size} + 1;
}

const XML_Memory_Handling_Suite BUDGET_SUITE{budget_malloc, budget_realloc, budget_free};

// Names `budget` as the one charged for the expat calls made while it lives.
class Charging {
public:
    // The previous budget is remembered so that nested scopes give the charge back to the outer
    // one.
    explicit Charging(Budget& budget) : previous_(charged) { charged = &budget; }
    ~Charging() { charged = previous_; }
    Charging(const Charging&) = delete;
    Charging& operator=(const Charging&) = delete;

private:
    Budget* previous_;
};

}  // namespace

// Nothing thrown ever crosses expat's C frames: a failure in a handler is kept and the parser
// stopped, and write() throws it once expat has returned.
struct XmlAnswerReader::Parser {
    Parser(XmlAnswerReader& reader, std::string what) : reader(reader), what(std::move(what)) {
        Charging charging(budget);
        handle = XML_ParserCreate_MM(nullptr, &BUDGET_SUITE, nullptr);
        if (!handle) throw std::bad_alloc();
        // The handlers get this address back, so a Parser must not move; the reader holds it by
        // unique_ptr.
        XML_SetUserData(handle, this);
        XML_SetElementHandler(handle, on_start, on_end);
        XML_SetStartDoctypeDeclHandler(handle, on_doctype);
    }
    // Runs before the members are destroyed, so `budget` is still there when budget_free() credits
    // it.
    ~Parser() { XML_ParserFree(handle); }

    static void XMLCALL on_start(void* data, const XML_Char* name, const XML_Char** attributes) {
        auto& self = *static_cast<Parser*>(data);
        // Expat may still deliver some callbacks after XML_StopParser, such as the end of an empty
        // element. They must not reach the reader.
        if (self.failure) return;
        try {
            if (self.depth == 0) {
                self.page.total_size = optional_int_attribute(attributes, "totalSize");
                self.page.offset = optional_int_attribute(attributes, "offset");
            }
            // Every child of the root counts, whatever its name and whether or not the reader
            // keeps it: paging goes by position in the listing.
            if (self.depth == 1) ++self.page.items;
            // The root is passed as 0 and its children as 1; on_end() decrements first, so an
            // element closes with the number it opened with.
            self.reader.opened(self.depth++, name, attributes);
        } catch (const std::exception& error) {
            self.stop(self.what + ": " + error.what());
        }
    }
    static void XMLCALL on_end(void* data, const XML_Char* name) {
        auto& self = *static_cast<Parser*>(data);
        if (self.failure) return;
        try {
            self.reader.closed(--self.depth, name);
        } catch (const std::exception& error) {
            self.stop(self.what + ": " + error.what());
        }
    }
    static void XMLCALL on_doctype(void* data, const XML_Char*, const XML_Char*, const XML_Char*, int) {
        auto& self = *static_cast<Parser*>(data);
        self.stop(self.what + " declares a document type");
    }

    // The failure is set before the parser is stopped: XML_Parse then returns an error, and
    // parse() throws this text instead of expat's own.
    void stop(std::string text) {
        failure = std::make_exception_ptr(net::UnexpectedAnswer(std::move(text)));
        XML_StopParser(handle, XML_FALSE);
    }

    void parse(const char* data, int size, bool final) {
        // After a failure each further call throws the same one again and leaves expat alone.
        if (failure) std::rethrow_exception(failure);
        Charging charging(budget);
        if (XML_Parse(handle, data, size, final ? XML_TRUE : XML_FALSE) == XML_STATUS_OK) return;
        // No stored failure means that expat itself gave up, over broken XML or over memory.
        if (!failure) {
            const XML_Error code = XML_GetErrorCode(handle);
            std::string text =
                code == XML_ERROR_NO_MEMORY && budget.exceeded
                    ? what + " needs more than " + std::to_string(XML_MEMORY_LIMIT / (1024 * 1024)) + " MiB to be read"
                    : what + " is not XML: " + XML_ErrorString(code);
            text += " (line " + std::to_string(XML_GetCurrentLineNumber(handle)) + ")";
            failure = std::make_exception_ptr(net::UnexpectedAnswer(text));
        }
        std::rethrow_exception(failure);
    }

    XmlAnswerReader& reader;
    std::string what;
    Budget budget;
    XML_Parser handle = nullptr;
    int depth = 0;
    ListingPage page;
    std::exception_ptr failure;
};

// The parser gets a reference to a reader still under construction. No handler runs before
// write(), and by then opened() is that of the derived class.
XmlAnswerReader::XmlAnswerReader(std::string what)
    : what_(std::move(what)), parser_(std::make_unique<Parser>(*this, what_)) {}

// Also resets page() and ends the life of references it returned earlier; the derived reader's own
// members are untouched.
void XmlAnswerReader::next_document() { parser_ = std::make_unique<Parser>(*this, what_); }

const ListingPage& XmlAnswerReader::page() const { return parser_->page; }

XmlAnswerReader::~XmlAnswerReader() = default;

void XmlAnswerReader::closed(int, std::string_view) {}

// Expat takes lengths as int, so 3,000,000,000 bytes go in as 2,147,483,647 and then 852,516,353.
// An empty piece still calls parse() once, which throws a failure kept from before.
void XmlAnswerReader::write(std::string_view piece) {
    do {
        const auto size = static_cast<int>(std::min<std::size_t>(piece.size(), INT_MAX));
        parser_->parse(piece.data(), size, false);
        piece.remove_prefix(static_cast<std::size_t>(size));
    } while (!piece.empty());
}

void XmlAnswerReader::finish() { parser_->parse(nullptr, 0, true); }

void IdBudget::take() {
    // Checked before the decrement, as an unsigned zero would wrap. A budget of 2 allows two calls
    // and the third throws.
    if (left_ == 0)
        throw net::UnexpectedAnswer("the watched state passes " + std::to_string(limit_) +
                                    " ids, the most it may hold");
    --left_;
}

void SectionListReader::opened(int depth, std::string_view name, Attributes attributes) {
    // A missing key or type is kept as none; get_watched() decides whether it matters.
    if (depth == 1 && name == "Directory")
        sections.push_back({attribute(attributes, "key"), attribute(attributes, "type")});
}

void WatchedMoviesReader::opened(int depth, std::string_view name, Attributes attributes) {
    if (depth == 1) {
        // Set anew for each child of the root, so Guid elements below an unwatched video are
        // ignored.
        in_watched_video_ = name == "Video" && view_count(attributes) >= 1;
        found_ = false;
        if (!in_watched_video_) return;
        if (const auto id = legacy_id(attribute_text(attributes, "guid"), LEGACY_TMDB)) add(*id);
    } else if (depth == 2 && in_watched_video_ && name == "Guid") {
        if (const auto id = prefixed_id(attribute_text(attributes, "id"), "tmdb://")) add(*id);
    }
}

// Only an id not yet in the set costs one of the budget.
void WatchedMoviesReader::add(std::int64_t id) {
    // Set before the duplicate check: a movie already known from another section does carry an id
    // and must not be counted as lacking one.
    found_ = true;
    if (movies_.contains(id)) return;
    budget_.take();
    movies_.insert(id);
}

void WatchedMoviesReader::closed(int depth, std::string_view) {
    if (depth != 1 || !in_watched_video_) return;
    // Only at the end of the video is it certain that no Guid child brought an id.
    without_id_ += found_ ? 0 : 1;
    in_watched_video_ = false;
}

void SeriesIdsReader::opened(int depth, std::string_view name, Attributes attributes) {
    if (depth == 1) {
        // A Directory without a ratingKey leaves this empty, and its Guid children are then
        // skipped.
        series_ = name == "Directory" ? attribute(attributes, "ratingKey") : std::nullopt;
        if (!series_) return;
        if (series_->size() > MAX_RATING_KEY)
            throw net::UnexpectedAnswer("a ratingKey of " + std::to_string(series_->size()) + " bytes is longer than " +
                                        std::to_string(MAX_RATING_KEY) + ", the most one may be");
        if (const auto id = legacy_id(attribute_text(attributes, "guid"), LEGACY_TVDB)) add(*id);
    } else if (depth == 2 && series_ && name == "Guid") {
        if (const auto id = prefixed_id(attribute_text(attributes, "id"), "tvdb://")) add(*id);
    }
}

void SeriesIdsReader::add(std::int64_t id) {
    if (!tvdb_of.contains(*series_)) budget_.take();
    // The last id wins: a Guid child replaces the one from a legacy guid, at no further cost to
    // the budget.
    tvdb_of[*series_] = id;
}

void WatchedEpisodesReader::opened(int depth, std::string_view name, Attributes attributes) {
    if (depth != 1 || name != "Video" || view_count(attributes) < 1) return;
    const char* series_key = find_attribute(attributes, "grandparentRatingKey");
    // The map's std::less<> allows a lookup by string_view without building a string.
    const auto found = series_key ? tvdb_of_.find(std::string_view(series_key)) : tvdb_of_.end();
    // Without a TVDB id for its series an episode cannot be named, so it is left out; an id of 0
    // is treated as none.
    if (found == tvdb_of_.end() || found->second == 0) return;
    // A missing or empty number skips the episode, whereas one that is no integer fails the answer
    // in the next step. Season "0" is kept.
    if (attribute_text(attributes, "parentIndex").empty() || attribute_text(attributes, "index").empty()) return;
    const EpisodeKey key{found->second, int_attribute(attributes, "parentIndex"), int_attribute(attributes, "index")};
    if (episodes_.contains(key)) return;
    budget_.take();
    episodes_.insert(key);
}

namespace {

class IdentityReader : public XmlAnswerReader {
public:
    IdentityReader() : XmlAnswerReader("Plex identity") {}
    bool named = false;

private:
    void opened(int depth, std::string_view name, Attributes attributes) override {
        // Only the root decides; deeper elements leave the result unchanged.
        if (depth == 0) named = name == "MediaContainer" && !attribute_text(attributes, "machineIdentifier").empty();
    }
};

}  // namespace

// `named` counts only after finish(), so a fitting root followed by broken XML is still refused.
bool is_plex_identity(std::string_view body) {
    IdentityReader reader;
    try {
        reader.write(body);
        reader.finish();
    } catch (const net::UnexpectedAnswer&) {
        return false;
    }
    return reader.named;
}

std::vector<PlexSection> read_sections(std::string_view body, std::string_view what) {
    // The braces matter: with parentheses this would declare a function.
    SectionListReader reader{std::string(what)};
    reader.write(body);
    reader.finish();
    // A member is not moved implicitly on return, so without std::move the list would be copied.
    return std::move(reader.sections);
}

}  // namespace wayfold::services
