/*
 * Reads a Radarr server's movie list into records, one for each movie that has a file. MOVIE_SHAPE
 * names the keys wanted of each movie and read_movie() turns such an object into a record;
 * get_movies() hands both to the list reader. A key newly read in read_movie() therefore has to be
 * added to the shape as well.
 */
#include "services/radarr.hpp"

#include "net/json_projection.hpp"

namespace wayfold::services {

namespace asio = boost::asio;

namespace {

const net::Shape MOVIE_SHAPE{
    {"hasFile", {}},
    {"id", {}},
    {"title", {}},
    {"year", {}},
    {"tmdbId", {}},
    {"genres", {}},
    {"tags", {}},
    {"images", {{"coverType", {}}, {"remoteUrl", {}}}},
    {"movieFile",
     net::Shape{
         {"path", {}}, {"size", {}}, {"quality", {{"quality", {{"name", {}}}}}}, {"mediaInfo", media_info_shape()}}
         .noting_size()},
};

std::optional<MovieRecord> read_movie(const net::AnswerObject& item) {
    // The uses of file below test nothing themselves, so they depend on this check coming first.
    if (!has_file(item, "movieFile")) return std::nullopt;
    const auto file = item.object_or_none("movieFile");

    MovieRecord movie;
    movie.posterUrl = first_poster(item);
    movie.id = item.required_int("id");
    movie.title = item.required_string("title");
    movie.year = item.required_int("year");
    movie.tmdbId = item.int_or("tmdbId", 0);
    movie.genres = item.strings_or_empty("genres");
    movie.tags = item.ints_or_empty("tags");
    movie.filePath = file->required_string("path");
    movie.fileSizeBytes = file->required_int("size");
    // The name sits two objects deep, as in {"quality": {"quality": {"name": ...}}}; with either
    // level absent the record's quality stays empty.
    if (const auto outer = file->object_or_none("quality"))
        if (const auto inner = outer->object_or_none("quality")) movie.quality = inner->string_or("name", "");
    // Takes the file's size, so fileSizeBytes has to be read before this.
    movie.media = read_media_summary(*file, movie.fileSizeBytes);
    return movie;
}

}  // namespace

RadarrClient::RadarrClient(const std::string& host, std::int64_t port, const std::string& api_key,
                           const std::string& base_url, net::Timeouts timeouts, net::Tls tls)
    : ArrClient(SERVICE, host, port, api_key, base_url, timeouts, std::move(tls)) {}

asio::awaitable<std::vector<MovieRecord>> RadarrClient::get_movies() {
    // The shape goes by reference into an asynchronous read; at namespace scope it outlives the
    // suspensions.
    co_return co_await get_movie_list(MOVIE_SHAPE, read_movie);
}

}  // namespace wayfold::services
