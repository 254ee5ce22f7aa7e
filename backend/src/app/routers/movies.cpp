// GET /api/movies (cached), /api/movies/tags and /api/movies/multi-file, from Radarr, and
// /api/movies/on-drive, the cached list's files already in the movies folder.
#include "app/routers/catalogue.hpp"
#include "app/routers/on_drive.hpp"
#include "core/json/writer.hpp"
#include "net/answer_object.hpp"
#include "net/json_projection.hpp"
#include "services/radarr.hpp"

#include <boost/json.hpp>

#include <algorithm>

namespace wayfold::routers {

namespace asio = boost::asio;
namespace bj = boost::json;
using http::Verb;

struct MultiFileRecord {
    std::string title;
    std::int64_t year = 0;
    std::string importedFile;
    std::int64_t importedSizeBytes = 0;
    std::int64_t folderSizeBytes = 0;
    std::int64_t extraBytes = 0;
};
BOOST_DESCRIBE_STRUCT(MultiFileRecord, (), (title, year, importedFile, importedSizeBytes, folderSizeBytes, extraBytes))

namespace {

using services::RadarrClient;

// A movie whose folder holds more than 5% beyond its one imported file.
std::optional<MultiFileRecord> read_multi_file(const net::AnswerObject& movie) {
    if (!services::has_file(movie, "movieFile")) return std::nullopt;
    const auto file = *movie.object_or_none("movieFile");
    const std::int64_t folder_size = movie.int_or("sizeOnDisk", 0);
    const std::int64_t file_size = file.int_or("size", 0);
    if (!(static_cast<double>(folder_size) > static_cast<double>(file_size) * 1.05)) return std::nullopt;
    return MultiFileRecord{movie.required_string("title"),
                           movie.required_int("year"),
                           file.required_string("relativePath"),
                           file_size,
                           folder_size,
                           folder_size - file_size};
}

const net::Shape MULTI_FILE_SHAPE{
    {"hasFile", {}},
    {"title", {}},
    {"year", {}},
    {"sizeOnDisk", {}},
    {"movieFile", net::Shape{{"relativePath", {}}, {"size", {}}}.noting_size()},
};

// By title code point: std::string compares bytes, and UTF-8 byte order is code point order.
std::vector<MultiFileRecord> by_title(std::vector<MultiFileRecord> records) {
    std::stable_sort(records.begin(), records.end(),
                     [](const MultiFileRecord& a, const MultiFileRecord& b) { return a.title < b.title; });
    return records;
}

// The cached list's movies looked for where the queue would write them. Read from the list's
// text: the page asks again after every batch, and the cache already holds what it needs.
services::OnDriveRecord movies_on_drive(const std::string& list, const StorageConfig& storage) {
    const bj::value movies = bj::parse(list);
    const auto placer = DrivePlaces::movies(storage);
    std::vector<services::DrivePlace> places;
    for (const bj::value& movie : movies.as_array()) {
        const bj::object& record = movie.as_object();
        places.push_back(placer.place(record.at("id").as_int64(), bj::value_to<std::string>(record.at("filePath"))));
    }
    return services::find_on_drive(places);
}

}  // namespace

void register_movies(http::RouteGroup group, const AppContext& context) {
    const auto cache =
        register_catalogue(group, context, &AppConfig::radarr, &RadarrClient::get_movies,
                           {"The movies that have a file, from Radarr; kept until refresh=true", "Radarr's tags"});
    group
        .async(Verb::get, "/on-drive",
               [&context, cache](http::RequestContext&) -> asio::awaitable<http::Reply> {
                   const auto list =
                       co_await cached_list(context, &AppConfig::radarr, &RadarrClient::get_movies, *cache, false);
                   const auto found = co_await run_blocking(
                       context.worker, [&] { return movies_on_drive(*list, context.settings->current()->storage); });
                   co_return record_response(found);
               })
        .doc(
            "The ids of the listed movies whose file is in the movies folder, where the queue would copy it "
            "under the current settings",
            http::answer<services::OnDriveRecord>(), {ErrorKind::outside});
    group
        .async(Verb::get, "/multi-file",
               [&context](http::RequestContext&) -> asio::awaitable<http::Reply> {
                   const auto records = co_await with_arr<RadarrClient>(
                       context, &AppConfig::radarr,
                       [](RadarrClient& client) -> asio::awaitable<std::vector<MultiFileRecord>> {
                           // Streamed and kept only as far as the shape reaches: a large library's list runs to
                           // tens of MiB. Any status but 200, another 2xx too, is reported as itself.
                           co_return by_title(co_await client.get_movie_list(MULTI_FILE_SHAPE, read_multi_file,
                                                                             net::StatusRule::ok_only));
                       });
                   co_return record_response(records);
               })
        .doc("The movies whose folder holds more than their imported file",
             http::answer<std::vector<MultiFileRecord>>(), {ErrorKind::outside});
}

}  // namespace wayfold::routers
