#include "services/radarr.hpp"

#include "net/errors.hpp"
#include "net/json_projection.hpp"

namespace wayfold::services {

namespace asio = boost::asio;
namespace bj = boost::json;

namespace {

const net::Shape TAG_SHAPE{{"id", {}}, {"label", {}}};

const net::Shape MOVIE_SHAPE{
    {"hasFile", {}},
    {"id", {}},
    {"title", {}},
    {"year", {}},
    {"tmdbId", {}},
    {"genres", {}},
    {"tags", {}},
    {"images", {{"coverType", {}}, {"remoteUrl", {}}}},
    {"movieFile", net::Shape{{"path", {}}, {"size", {}}, {"quality", {{"quality", {{"name", {}}}}}}}.noting_size()},
};

// The first `count` characters of a UTF-8 text; bytes that are not UTF-8 count as one character
// each and become U+FFFD, so the result is always valid UTF-8.
std::string utf8_prefix(std::string_view text, std::size_t count) {
    std::string out;
    std::size_t i = 0;
    for (std::size_t taken = 0; taken < count && i < text.size(); ++taken) {
        const auto lead = static_cast<unsigned char>(text[i]);
        const std::size_t length = lead < 0x80           ? 1
                                   : (lead >> 5) == 0x6  ? 2
                                   : (lead >> 4) == 0xE  ? 3
                                   : (lead >> 3) == 0x1E ? 4
                                                         : 0;
        bool valid = length > 0 && i + length <= text.size();
        for (std::size_t k = 1; valid && k < length; ++k)
            valid = (static_cast<unsigned char>(text[i + k]) & 0xC0) == 0x80;
        if (valid) {
            out.append(text.substr(i, length));
            i += length;
        } else {
            out += "\xEF\xBF\xBD";
            ++i;
        }
    }
    return out;
}

// hasFile counts unless it is missing, null or false.
bool flag_set(const net::AnswerObject& item, std::string_view key) {
    const bj::value* value = item.json().if_contains(key);
    if (!value || value->is_null()) return false;
    if (const bool* flag = value->if_bool()) return *flag;
    return true;
}

std::optional<RadarrMovie> read_movie(const net::AnswerObject& item) {
    if (!flag_set(item, "hasFile")) return std::nullopt;
    const auto file = item.object_or_none("movieFile");
    if (!file || !net::had_members(file->json())) return std::nullopt;

    RadarrMovie movie;
    movie.poster_url = first_poster(item);
    movie.id = item.required_int("id");
    movie.title = item.required_string("title");
    movie.year = item.required_int("year");
    movie.tmdb_id = item.int_or("tmdbId", 0);
    movie.genres = item.strings_or_empty("genres");
    movie.tags = item.ints_or_empty("tags");
    movie.file_path = file->required_string("path");
    movie.file_size_bytes = file->required_int("size");
    if (const auto outer = file->object_or_none("quality"))
        if (const auto inner = outer->object_or_none("quality")) movie.quality = inner->string_or("name", "");
    return movie;
}

std::vector<RadarrMovie> read_movies(const bj::value& answer) {
    const bj::array& items = net::answer_array(answer, "Radarr movie list");
    std::vector<RadarrMovie> movies;
    movies.reserve(items.size());
    for (std::size_t i = 0; i < items.size(); ++i) {
        const net::AnswerObject item(items[i], "Radarr movie list, element " + std::to_string(i));
        if (auto movie = read_movie(item)) movies.push_back(std::move(*movie));
    }
    return movies;
}

}  // namespace

std::vector<TagRecord> read_tags(std::string_view body, std::string_view what) {
    const bj::value answer = net::parse_projected(body, TAG_SHAPE, what);
    std::vector<TagRecord> tags;
    const bj::array& items = net::answer_array(answer, what);
    for (std::size_t i = 0; i < items.size(); ++i) {
        const net::AnswerObject item(items[i], std::string(what) + ", element " + std::to_string(i));
        tags.push_back({item.required_int("id"), item.required_string("label")});
    }
    return tags;
}

std::optional<std::string> first_poster(const net::AnswerObject& item) {
    const bj::array& images = item.array_or_empty("images");
    for (std::size_t i = 0; i < images.size(); ++i) {
        const net::AnswerObject image(images[i], item.where() + ".images[" + std::to_string(i) + "]");
        const bj::value* type = image.json().if_contains("coverType");
        if (!type) image.fail("coverType", "is missing");
        if (!type->is_string() || type->get_string() != "poster") continue;
        const bj::value* url = image.json().if_contains("remoteUrl");
        if (!url) image.fail("remoteUrl", "is missing");
        if (url->is_null()) return std::nullopt;
        return image.required_string("remoteUrl");
    }
    return std::nullopt;
}

RadarrClient::RadarrClient(const std::string& host, std::int64_t port, const std::string& api_key,
                           const std::string& base_url, net::Timeouts timeouts)
    : _http({"http://" + host + ":" + std::to_string(port) + base_url, {{"X-Api-Key", api_key}}, timeouts}) {}

asio::awaitable<std::vector<TagRecord>> RadarrClient::get_tags() {
    const auto response = co_await _http.get("/api/v3/tag");
    if (response.status != 200) co_return std::vector<TagRecord>{};
    co_return read_tags(response.body, "Radarr tag list");
}

asio::awaitable<std::vector<RadarrMovie>> RadarrClient::get_movies() {
    // The whole library comes in one answer: parsed as it arrives rather than held whole first.
    net::ProjectionParser parser(MOVIE_SHAPE, "Radarr movie list");
    const net::BodySink sink = [&parser](std::string_view piece) { parser.write(piece); };
    const net::Query no_query;
    const auto response = co_await _http.get("/api/v3/movie", no_query, sink);
    response.raise_for_status();
    co_return read_movies(parser.finish());
}

asio::awaitable<bj::object> RadarrClient::test_connection() {
    try {
        const auto response = co_await _http.get("/api/v3/system/status");
        if (response.status == 200) co_return bj::object{{"connected", true}};
        co_return bj::object{
            {"connected", false},
            {"error", "HTTP " + std::to_string(response.status) + ": " + utf8_prefix(response.body, 200)}};
    } catch (const net::HttpClientError& error) {
        co_return bj::object{{"connected", false}, {"error", error.what()}};
    }
}

asio::awaitable<void> RadarrClient::aclose() { co_await _http.aclose(); }

}  // namespace wayfold::services
