#include "services/plex_client.hpp"

#include "logging.hpp"
#include "net/errors.hpp"
#include "net/url.hpp"

#include <boost/url/encode.hpp>
#include <boost/url/rfc/pchars.hpp>
#include <pugixml.hpp>

#include <charconv>
#include <map>

namespace wayfold::services {

namespace asio = boost::asio;

namespace {

// Legacy agents carry the id in the item's own guid ("com.plexapp.agents.themoviedb://603?lang=en")
// and list no Guid children.
constexpr std::string_view LEGACY_TMDB = "com.plexapp.agents.themoviedb://";
constexpr std::string_view LEGACY_TVDB = "com.plexapp.agents.thetvdb://";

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

std::optional<std::string> attribute(const pugi::xml_node& node, const char* name) {
    const pugi::xml_attribute found = node.attribute(name);
    if (!found) return std::nullopt;
    return std::string(found.value());
}

// An attribute that must be an integer when it is there; a text that is not one fails the section.
std::int64_t int_attribute(const pugi::xml_node& node, const char* name) {
    const std::string_view text = node.attribute(name).value();
    const auto value = parse_int(text);
    if (!value) throw net::UnexpectedAnswer(std::string(name) + " '" + std::string(text) + "' is not an integer");
    return *value;
}

// A missing or empty viewCount reads as 0.
std::int64_t view_count(const pugi::xml_node& video) {
    const std::string_view text = video.attribute("viewCount").value();
    return text.empty() ? 0 : int_attribute(video, "viewCount");
}

pugi::xml_document parse_xml(const std::string& body, std::string_view what) {
    pugi::xml_document document;
    const pugi::xml_parse_result result = document.load_buffer(body.data(), body.size());
    if (!result) throw net::UnexpectedAnswer(std::string(what) + " is not XML: " + result.description());
    return document;
}

// Named here: GCC 12 cannot take braced lists of string literals inside a coroutine.
const net::Query MOVIE_QUERY{{"viewCount>>", "0"}, {"includeGuids", "1"}};
const net::Query SERIES_QUERY{{"includeGuids", "1"}};
const net::Query EPISODE_QUERY{{"type", "4"}, {"viewCount>>", "0"}};

std::string section_path(const std::string& key) {
    // The key comes from the server: encoded so that it stays one path segment.
    return "/library/sections/" + boost::urls::encode(key, boost::urls::pchars) + "/all";
}

}  // namespace

PlexClient::PlexClient(const std::string& host, std::int64_t port, const std::string& token, net::Timeouts timeouts)
    : http_({net::server_url(host, port),
             {{"X-Plex-Token", token}, {"Accept", "application/xml"}},
             timeouts}) {}

asio::awaitable<std::vector<PlexSection>> PlexClient::get_sections() {
    const auto response = co_await http_.get("/library/sections");
    std::vector<PlexSection> sections;
    if (response.status != 200) co_return sections;
    const auto document = parse_xml(response.body, "Plex section list");
    for (const pugi::xml_node directory : document.document_element().children("Directory"))
        sections.push_back({attribute(directory, "key"), attribute(directory, "type")});
    co_return sections;
}

asio::awaitable<void> PlexClient::read_movie_section(const std::string& key, WatchedSets& watched) {
    const auto response = co_await http_.get(section_path(key), MOVIE_QUERY, {}, net::SECTION_ANSWER_LIMIT);
    if (response.status != 200) co_return;
    const auto document = parse_xml(response.body, "Plex movie section " + key);
    std::size_t without_id = 0;
    for (const pugi::xml_node video : document.document_element().children("Video")) {
        if (view_count(video) < 1) continue;
        bool found = false;
        for (const pugi::xml_node guid : video.children("Guid")) {
            if (const auto id = prefixed_id(guid.attribute("id").value(), "tmdb://")) {
                watched.movies.insert(*id);
                found = true;
            }
        }
        if (const auto id = legacy_id(video.attribute("guid").value(), LEGACY_TMDB)) {
            watched.movies.insert(*id);
            found = true;
        }
        without_id += found ? 0 : 1;
    }
    if (without_id > 0)
        logger("plex_client")
            ->warn("Plex movie section {}: {} watched movies carry no TMDB id and cannot be matched", key, without_id);
}

asio::awaitable<void> PlexClient::read_show_section(const std::string& key, WatchedSets& watched) {
    const auto series = co_await http_.get(section_path(key), SERIES_QUERY, {}, net::SECTION_ANSWER_LIMIT);
    if (series.status != 200) co_return;
    std::map<std::string, std::int64_t, std::less<>> tvdb_of;  // series rating key -> TVDB id
    {
        const auto document = parse_xml(series.body, "Plex show section " + key);
        for (const pugi::xml_node directory : document.document_element().children("Directory")) {
            const auto rating_key = attribute(directory, "ratingKey");
            if (!rating_key) continue;
            if (const auto id = legacy_id(directory.attribute("guid").value(), LEGACY_TVDB)) tvdb_of[*rating_key] = *id;
            for (const pugi::xml_node guid : directory.children("Guid"))
                if (const auto id = prefixed_id(guid.attribute("id").value(), "tvdb://")) tvdb_of[*rating_key] = *id;
        }
    }

    const auto episodes = co_await http_.get(section_path(key), EPISODE_QUERY, {}, net::SECTION_ANSWER_LIMIT);
    if (episodes.status != 200) co_return;
    const auto document = parse_xml(episodes.body, "Plex episode list of section " + key);
    for (const pugi::xml_node video : document.document_element().children("Video")) {
        if (view_count(video) < 1) continue;
        const auto series_key = attribute(video, "grandparentRatingKey");
        const auto found = series_key ? tvdb_of.find(*series_key) : tvdb_of.end();
        if (found == tvdb_of.end() || found->second == 0) continue;
        if (std::string_view(video.attribute("parentIndex").value()).empty() ||
            std::string_view(video.attribute("index").value()).empty())
            continue;
        watched.episodes.emplace(found->second, int_attribute(video, "parentIndex"), int_attribute(video, "index"));
    }
}

asio::awaitable<WatchedSets> PlexClient::get_watched() {
    WatchedSets watched;
    const auto log = logger("plex_client");
    std::vector<PlexSection> sections;
    try {
        sections = co_await get_sections();
    } catch (const std::exception& error) {
        log->warn("Plex section list unavailable: {}", error.what());
        co_return watched;
    }
    for (const PlexSection& section : sections) {
        const bool movies = section.type == "movie";
        if (!movies && section.type != "show") continue;
        try {
            if (!section.key) throw net::UnexpectedAnswer("the section has no key");
            if (movies)
                co_await read_movie_section(*section.key, watched);
            else
                co_await read_show_section(*section.key, watched);
        } catch (const std::exception& error) {
            log->warn("Plex section {} skipped: {}", section.key.value_or("(no key)"), error.what());
        }
    }
    co_return watched;
}

asio::awaitable<bool> PlexClient::test_connection() {
    try {
        const auto identity = co_await http_.get("/identity", {}, {}, net::PROBE_ANSWER_LIMIT);
        if (identity.status != 200) co_return false;
        const auto sections = co_await http_.get("/library/sections", {}, {}, net::PROBE_ANSWER_LIMIT);
        co_return sections.status == 200;
    } catch (const net::HttpClientError&) {
        co_return false;
    }
}

asio::awaitable<void> PlexClient::aclose() { co_await http_.aclose(); }

}  // namespace wayfold::services
