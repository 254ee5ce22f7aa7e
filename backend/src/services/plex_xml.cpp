#include "services/plex_xml.hpp"

#include "net/errors.hpp"

#include <pugixml.hpp>

#include <charconv>

namespace wayfold::services {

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

}  // namespace

std::vector<PlexSection> read_sections(const std::string& body, std::string_view what) {
    const auto document = parse_xml(body, what);
    std::vector<PlexSection> sections;
    for (const pugi::xml_node directory : document.document_element().children("Directory"))
        sections.push_back({attribute(directory, "key"), attribute(directory, "type")});
    return sections;
}

std::size_t read_watched_movies(const std::string& body, std::string_view what, std::set<std::int64_t>& movies) {
    const auto document = parse_xml(body, what);
    std::size_t without_id = 0;
    for (const pugi::xml_node video : document.document_element().children("Video")) {
        if (view_count(video) < 1) continue;
        bool found = false;
        for (const pugi::xml_node guid : video.children("Guid")) {
            if (const auto id = prefixed_id(guid.attribute("id").value(), "tmdb://")) {
                movies.insert(*id);
                found = true;
            }
        }
        if (const auto id = legacy_id(video.attribute("guid").value(), LEGACY_TMDB)) {
            movies.insert(*id);
            found = true;
        }
        without_id += found ? 0 : 1;
    }
    return without_id;
}

TvdbIds read_series_ids(const std::string& body, std::string_view what) {
    const auto document = parse_xml(body, what);
    TvdbIds tvdb_of;
    for (const pugi::xml_node directory : document.document_element().children("Directory")) {
        const auto rating_key = attribute(directory, "ratingKey");
        if (!rating_key) continue;
        if (const auto id = legacy_id(directory.attribute("guid").value(), LEGACY_TVDB)) tvdb_of[*rating_key] = *id;
        for (const pugi::xml_node guid : directory.children("Guid"))
            if (const auto id = prefixed_id(guid.attribute("id").value(), "tvdb://")) tvdb_of[*rating_key] = *id;
    }
    return tvdb_of;
}

void read_watched_episodes(const std::string& body, std::string_view what, const TvdbIds& tvdb_of,
                           std::set<EpisodeKey>& episodes) {
    const auto document = parse_xml(body, what);
    for (const pugi::xml_node video : document.document_element().children("Video")) {
        if (view_count(video) < 1) continue;
        const auto series_key = attribute(video, "grandparentRatingKey");
        const auto found = series_key ? tvdb_of.find(*series_key) : tvdb_of.end();
        if (found == tvdb_of.end() || found->second == 0) continue;
        if (std::string_view(video.attribute("parentIndex").value()).empty() ||
            std::string_view(video.attribute("index").value()).empty())
            continue;
        episodes.emplace(found->second, int_attribute(video, "parentIndex"), int_attribute(video, "index"));
    }
}

}  // namespace wayfold::services
