// /api/movies, /api/shows and /api/plex through the application, against the fake media server.
#include "core/config.hpp"
#include "fake_support.hpp"
#include "temp_dir.hpp"
#include "test_server.hpp"

#include <boost/json.hpp>
#include <gtest/gtest.h>

using namespace wayfold;
namespace bj = boost::json;

namespace {

// Sends HTTP requests to the running application and checks its answers, along with what the fake
// Radarr, Sonarr and Plex servers heard meanwhile. The fixture writes a config.json holding the
// fake servers' ports, and the application turns a request into calls to those servers or answers
// from its own cache. Tests steer it from both ends, rewriting the settings file or planting
// answers and faults on a fake server. GoogleTest builds a new fixture for each test, so caches
// start empty and request counts start at zero, but within one test the cache, the settings and
// any planted answer carry over from step to step.
class LibraryApi : public ::testing::Test {
protected:
    // The members exist before this body runs, so app_ is given the path of a settings file that
    // is written only here.
    LibraryApi() { configure(API_KEY); }

    // Rewrites the whole settings file while the application keeps running. The key goes to Radarr
    // and Sonarr alone; Plex keeps its valid token, so a wrong key here never disturbs the Plex
    // routes.
    void configure(const std::string& key) {
        AppConfig config;
        config.radarr = {"127.0.0.1", fake_.radarr().port(), key, ""};
        config.sonarr = {"127.0.0.1", fake_.sonarr().port(), key, ""};
        config.plex = {"127.0.0.1", fake_.plex().port(), PLEX_TOKEN};
        save_config(dir_.path() / "config.json", config);
    }
    // Counts by path without the query: episode requests for two different series both count under
    // "/api/v3/episode".
    static std::size_t asked(fake::FakeService& service, const std::string& path) {
        std::size_t count = 0;
        for (const auto& request : service.requests()) count += request.path() == path;
        return count;
    }
    // A status other than 200 is recorded as a failure but does not stop the test, because a fatal
    // assertion cannot be used in a function that returns a value. The body is then parsed all the
    // same, and one that is not JSON throws.
    bj::value get_json(const std::string& target) {
        const auto r = http_get(app_.port(), target);
        EXPECT_EQ(r.result_int(), 200) << target << ": " << r.body();
        return bj::parse(r.body());
    }

    // The order of these three matters. app_ takes its settings path from dir_, so dir_ must come
    // first, and destruction runs in reverse: the application goes before the directory and the
    // fake servers it uses.
    fake::FakeMediaServer fake_{fake_options()};
    TempDir dir_;
    TestServer app_{context_for(dir_.path() / "config.json")};
};

// Joins the titles so that one comparison checks their number, order and text. The separator is
// ";" because a recorded title contains a comma. An item without a title, or with one that is not
// a string, throws.
std::string titles(const bj::value& list) {
    std::string out;
    for (const auto& item : list.as_array()) out += std::string(item.at("title").as_string()) + ";";
    return out;
}

}  // namespace

// Runs on the recorded movie data, so the expected titles and sizes must change together with that
// data.
TEST_F(LibraryApi, MoviesAreServedFromRadarrInTheirRecordShape) {
    const auto r = http_get(app_.port(), "/api/movies");
    ASSERT_EQ(r.result_int(), 200);
    const bj::value movies = bj::parse(r.body());
    EXPECT_EQ(titles(movies), "Barbie;Akira;Moon;One Man, Six Wives and Twenty-Nine Children;");
    std::string keys;
    for (const auto& member : movies.at(0).as_object()) keys += std::string(member.key()) + ",";
    // The keys are joined in the order they came, so moving a member in the record fails this as
    // surely as renaming one.
    EXPECT_EQ(keys,
              "id,title,year,tmdbId,genres,tags,filePath,fileSizeBytes,"
              "quality,posterUrl,media,");
    // The size is beyond 32 bits, whose unsigned maximum is 4294967295, so a narrowing anywhere on
    // the way would show here. The same number returns below as size_bytes.
    EXPECT_EQ(movies.at(0).at("fileSizeBytes"), 21304687315);
    // What Radarr read of the file, as a conversion is planned from it before the file can be read.
    EXPECT_EQ(movies.at(0).at("media"),
              bj::parse(R"({"duration_seconds":6842.0,"width":3840,"height":1920,"video_codec":"h265",
                            "video_bit_depth":10,"dynamic_range":"HDR10Plus","audio_codec":"EAC3 Atmos",
                            "audio_channels":5.1,"size_bytes":21304687315})"));
}

// The request count is what proves caching: equal bodies alone could also come from asking Radarr
// twice.
TEST_F(LibraryApi, TheMovieListIsCachedUntilARefresh) {
    const std::string first = http_get(app_.port(), "/api/movies").body();
    EXPECT_EQ(http_get(app_.port(), "/api/movies").body(), first);
    EXPECT_EQ(asked(fake_.radarr(), "/api/v3/movie"), 1u);

    configure("changed-key");  // settings are not consulted while the cache is filled
    EXPECT_EQ(http_get(app_.port(), "/api/movies").body(), first);
    EXPECT_EQ(asked(fake_.radarr(), "/api/v3/movie"), 1u);

    // The valid key must be back before the refresh, which reads the settings again and does ask
    // Radarr.
    configure(API_KEY);
    fake_.radarr().answer("/api/v3/movie", "[]");
    // This is the second request Radarr hears. The plain request after it must not become a third,
    // which it would if an empty list were taken for a cache not yet filled.
    EXPECT_EQ(http_get(app_.port(), "/api/movies?refresh=true").body(), "[]");
    EXPECT_EQ(http_get(app_.port(), "/api/movies").body(), "[]") << "an empty library is a filled cache";
    EXPECT_EQ(asked(fake_.radarr(), "/api/v3/movie"), 2u);
    EXPECT_EQ(http_get(app_.port(), "/api/movies?refresh=maybe").result_int(), 422);
}

// Covers three ways to fail: an error status, a lost connection and a body that does not parse.
// The cached list may be replaced only once a new one has been read completely.
TEST_F(LibraryApi, AFailedRefreshAnswers502AndKeepsTheCachedList) {
    // Fills the cache before any fault is set; without it there would be no list to fall back on.
    const std::string first = http_get(app_.port(), "/api/movies").body();
    for (fake::Fault fault : {fake::Fault{.status = 503}, fake::Fault{.drop = true},
                              fake::Fault{.body_fault = fake::BodyFault::malformed}}) {
        fake_.radarr().set_fault("/api/v3/movie", fault);
        const auto r = http_get(app_.port(), "/api/movies?refresh=1");
        EXPECT_EQ(r.result_int(), 502);
        EXPECT_TRUE(bj::parse(r.body()).at("detail").as_string().starts_with("Radarr unavailable: ")) << r.body();
        // Checked after each fault, as one failed refresh that emptied the cache would otherwise
        // be hidden by the next.
        EXPECT_EQ(http_get(app_.port(), "/api/movies").body(), first);
    }
}

namespace {

// A list route and the one element its server answers, to which a case adds a member: a key given
// twice counts as its last, so an added member replaces the element's own.
struct ListRoute {
    // The two cached lists carry refresh=true so that each case reaches the server instead of the
    // list cached by the case before. The episode route needs none.
    const char* target;
    fake::Kind kind;
    const char* path;
    std::string list;     // as failures name it
    std::string element;  // without its closing brace
    std::string sized;    // a member holding a size read, "@" for the size
};

// Replaces the first "@" only. The text must contain one: otherwise find gives npos and replace
// throws std::out_of_range. With "1e400" as `by`, {"sizeOnDisk": @} becomes {"sizeOnDisk": 1e400}.
std::string replace_at(std::string text, const std::string& by) { return text.replace(text.find('@'), 1, by); }

}  // namespace

// What an element of a catalogue list may hold: a member the route does not read never fails the
// list, a broken one it reads answers 502 naming the server, the list and the element, and never
// a bare 500.
TEST_F(LibraryApi, HostileMembersFailOnlyWhereTheyAreRead) {
    // The order here is the order of failures[] in each case below. The added movieFile and
    // episodeFile replace the element's own, while the series has statistics only inside its
    // season, so there the sized member is new.
    const ListRoute routes[] = {
        {"/api/movies?refresh=true", fake::Kind::radarr, "/api/v3/movie", "Radarr movie list",
         R"({"id": 1, "title": "T", "year": 2020, "hasFile": true, "movieFile": {"path": "/m.mkv", "size": 5})",
         R"("movieFile": {"path": "/m.mkv", "size": @})"},
        {"/api/shows?refresh=true", fake::Kind::sonarr, "/api/v3/series", "Sonarr series list",
         R"({"id": 1, "title": "T", "year": 2020, "seasons": [{"seasonNumber": 1, "statistics": {"episodeFileCount": 1}}])",
         R"("statistics": {"sizeOnDisk": @})"},
        {"/api/shows/15/episodes", fake::Kind::sonarr, "/api/v3/episode", "Sonarr episode list",
         R"({"id": 1, "seriesId": 15, "seasonNumber": 1, "episodeNumber": 1, "title": "T", "hasFile": true,)"
         R"( "episodeFile": {"path": "/e.mkv", "size": 5})",
         R"("episodeFile": {"path": "/e.mkv", "size": @})"},
    };
    // Where a case's text goes: into the element as one more member, in front of the opening
    // bracket, or nowhere, with the bare element sent in place of a list.
    enum class Place { member, before_list, instead_of_list };
    struct Case {
        const char* name;
        std::string text;  // "@" in a member: the route's sized member, this size in it
        // Per route, the detail after the list's name; empty when the route answers 200.
        std::string failures[std::size(routes)];
        // Comes last with a default so that most cases can leave it out. Failures left out are
        // empty strings, which means that all routes answer 200.
        Place place = Place::member;
    };
    const std::string not_int = " is not a 64-bit integer";
    // One entry per route, in the order of routes[]. Each names the object that holds the size, as
    // the routes read it from different places.
    const std::string size_failures[] = {", element 0.movieFile: 'size'" + not_int,
                                         ", element 0.statistics: 'sizeOnDisk'" + not_int,
                                         ", element 0.episodeFile: 'size'" + not_int};
    // Builds a text such as "@1e400". The "@" tells the loop below to put the rest into the
    // route's own sized member, so one case serves three differently shaped elements.
    const auto sized = [&](const char* name, const char* size) {
        return Case{name, std::string("@") + size, {size_failures[0], size_failures[1], size_failures[2]}};
    };
    // The same number is harmless or fatal by place: 1e400 and 2^63, one past the largest signed
    // 64-bit integer, pass in popularity but fail as a size. An id of 1.0 fails although its value
    // is whole, because it is written as a real. The episode route has an empty third entry for
    // the year, which it does not read, and for the null title, which it accepts.
    const Case cases[] = {
        {"a lone surrogate in an unread text", R"("overview": "x\udddd")"},
        {"escapes JSON has not in an unread text", R"("overview": "a\q \u00g9 \ud800\u0041")"},
        {"a lone surrogate in a read text", R"("title": "x\udddd")"},
        {"depth 40 in an unread member", "\"ratings\": " + std::string(40, '[') + std::string(40, ']')},
        {"1e400 in an unread member", R"("popularity": 1e400)"},
        {"2^63 in an unread member", R"("popularity": 9223372036854775808)"},
        sized("1e400 as a size", "1e400"),
        sized("2^63 as a size", "9223372036854775808"),
        {"an id of 1.0",
         R"("id": 1.0)",
         {", element 0: 'id'" + not_int, ", element 0: 'id'" + not_int, ", element 0: 'id'" + not_int}},
        {"a year as a text",
         R"("year": "2020")",
         {", element 0: 'year'" + not_int, ", element 0: 'year'" + not_int, ""}},
        {"a null title",
         R"("title": null)",
         {", element 0: 'title' is not a text", ", element 0: 'title' is not a text", ""}},
        {"a byte-order mark", "\xEF\xBB\xBF", {}, Place::before_list},
        {"an object instead of a list",
         "",
         {" is not a JSON array", " is not a JSON array", " is not a JSON array"},
         Place::instead_of_list},
    };
    for (std::size_t route = 0; route < std::size(routes); ++route) {
        const ListRoute& r = routes[route];
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(r.target) + ": " + c.name);
            std::string member = c.text;
            // A sized case becomes a full member here, before the element is put together; other
            // texts are used as they stand.
            if (member.starts_with('@')) member = replace_at(r.sized, member.substr(1));
            const std::string element = r.element + (c.place == Place::member ? ", " + member : "") + "}";
            // For the null title on the movie route this gives [{"id": 1, "title": "T", ...,
            // "title": null}], where the later title counts.
            const std::string body = c.place == Place::before_list       ? c.text + "[" + element + "]"
                                     : c.place == Place::instead_of_list ? element
                                                                         : "[" + element + "]";
            (r.kind == fake::Kind::radarr ? fake_.radarr() : fake_.sonarr()).answer(r.path, body);
            const auto answer = http_get(app_.port(), r.target);
            const std::string& failure = c.failures[route];
            if (failure.empty()) {
                // Fatal, since the lines below parse the body as a list and would throw on an
                // error answer.
                ASSERT_EQ(answer.result_int(), 200) << answer.body();
                const bj::value list = bj::parse(answer.body());
                ASSERT_EQ(list.as_array().size(), 1u) << answer.body();
                // A null title is no title to an episode; a lone surrogate reads as U+FFFD.
                const char* title = member.starts_with(R"("title": ")") ? "x\xEF\xBF\xBD"
                                    : member.starts_with(R"("title")")  ? ""
                                                                        : "T";
                // The longer prefix is tested first above because a text title also begins with
                // "title". Cases that add no title must leave the element's own "T" untouched.
                EXPECT_EQ(list.at(0).at("title"), title);
            } else {
                EXPECT_EQ(answer.result_int(), 502);
                const std::string service = r.kind == fake::Kind::radarr ? "Radarr" : "Sonarr";
                // The whole body is compared, so the server is named twice: "Radarr unavailable:
                // Radarr movie list, element 0: 'year' is not a 64-bit integer".
                EXPECT_EQ(answer.body(),
                          bj::serialize(bj::object{{"detail", service + " unavailable: " + r.list + failure}}));
            }
        }
    }
}

// A kept member of any size would be held many times over as records: past its bound, the list
// fails instead, and a dropped member of the same size costs nothing.
TEST_F(LibraryApi, AKeptMemberPastItsBoundFailsTheListNamingTheBound) {
    // Grows to 2 MiB of JSON text, 8 bytes at a time, which is twice the bound named in the
    // failure.
    std::string genres;
    while (genres.size() < (2u << 20)) genres += R"("Drama",)";
    // Drops the last comma, which would make the list invalid JSON and fail the request for
    // another reason.
    genres.pop_back();
    // Ends with the opening quote of one more key, so the two requests differ only in the name the
    // same list is given: genres, which is kept, or ratings, which is dropped.
    const std::string movie = R"({"id": 1, "title": "T", "year": 2020, "hasFile": true,)"
                              R"( "movieFile": {"path": "/m.mkv", "size": 5}, ")";
    fake_.radarr().answer("/api/v3/movie", "[" + movie + "genres\": [" + genres + "]}]");
    const auto r = http_get(app_.port(), "/api/movies?refresh=true");
    EXPECT_EQ(r.result_int(), 502);
    EXPECT_EQ(r.body(), R"({"detail":"Radarr unavailable: Radarr movie list, element 0 keeps more than 1 MiB,)"
                        R"( the most one element may"})");

    fake_.radarr().answer("/api/v3/movie", "[" + movie + "ratings\": [" + genres + "]}]");
    EXPECT_EQ(get_json("/api/movies?refresh=true").as_array().size(), 1u);
}

// Settings saved before they were checked may make no address: each route that needs the server
// answers 502 naming the server and the setting, and nothing is sent anywhere.
TEST_F(LibraryApi, StoredSettingsThatMakeNoAddressFailClearlyBeforeAnyRequest) {
    struct Case {
        const char* name;
        ArrConfig arr;
        PlexConfig plex;
        std::string problem;  // after "<server> unavailable: the saved settings make no address: "
    };
    // The last case leaves Plex at its defaults, since a base_url belongs to the Radarr and Sonarr
    // settings only.
    const Case cases[] = {
        {"a host with a space",
         {"a b", 1, API_KEY, ""},
         {"a b", 1, PLEX_TOKEN},
         "Invalid host 'a b': a bare name or address is needed"},
        {"port 0",
         {"127.0.0.1", 0, API_KEY, ""},
         {"127.0.0.1", 0, PLEX_TOKEN},
         "Invalid port 0: it must lie between 1 and 65535"},
        {"a base_url naming a host",
         {"127.0.0.1", 1, API_KEY, "//x.invalid"},
         {},
         "Invalid base_url '//x.invalid': it must be empty or a path that begins with \"/\""},
    };
    // The movie and show lists ask for a refresh so that the settings are consulted in any case.
    const std::pair<const char*, const char*> targets[] = {
        {"/api/movies?refresh=true", "Radarr"}, {"/api/movies/tags", "Radarr"}, {"/api/movies/multi-file", "Radarr"},
        {"/api/shows?refresh=true", "Sonarr"},  {"/api/shows/tags", "Sonarr"},  {"/api/shows/15/episodes", "Sonarr"},
        {"/api/plex/watched", "Plex"},
    };
    for (const Case& c : cases) {
        // Built by hand because configure() would fill in the fake servers' working addresses.
        AppConfig config;
        config.radarr = c.arr;
        config.sonarr = c.arr;
        config.plex = c.plex;
        save_config(dir_.path() / "config.json", config);
        for (const auto& [target, server] : targets) {
            SCOPED_TRACE(std::string(c.name) + ": " + target);
            const auto r = http_get(app_.port(), target);
            // An empty host means that Plex is not configured, which is no error. The string_view
            // makes this a comparison of text; two const char* would compare as pointers.
            if (std::string_view(server) == "Plex" && c.plex.host.empty()) {
                EXPECT_EQ(r.result_int(), 200) << "no Plex configured: nothing watched";
                continue;
            }
            EXPECT_EQ(r.result_int(), 502);
            EXPECT_EQ(r.body(), bj::serialize(bj::object{
                                    {"detail", std::string(server) +
                                                   " unavailable: the saved settings make no address: " + c.problem}}));
        }
    }
    // Counts connections rather than requests, so even one opened and closed without a request
    // would show.
    for (auto* service : {&fake_.radarr(), &fake_.sonarr(), &fake_.plex()})
        EXPECT_EQ(service->connections_accepted(), 0u);
}

TEST_F(LibraryApi, RadarrTagsAreNeverCachedAndARefusalGivesNone) {
    // Two calls in one line, each of which must reach Radarr: the count of 2 below depends on
    // both.
    EXPECT_EQ(get_json("/api/movies/tags").as_array().size(), get_json("/api/movies/tags").as_array().size());
    EXPECT_EQ(asked(fake_.radarr(), "/api/v3/tag"), 2u);
    configure("wrong-key");
    // The refused key gives an empty list here, while the multi-file route answers 502 to the same
    // refusal.
    EXPECT_EQ(http_get(app_.port(), "/api/movies/tags").body(), "[]");
    fake_.radarr().set_fault("/api/v3/tag", {.drop = true});
    // The key is still the wrong one, but a connection lost before any answer is a failure, not a
    // refusal.
    EXPECT_EQ(http_get(app_.port(), "/api/movies/tags").result_int(), 502);
}

TEST_F(LibraryApi, MultiFileListsMoviesWithMoreThanFivePercentExtraSortedByCodePoint) {
    // Movies 1 and 2 sit on either side of the limit: 5% over 1000000 is 1050000, so a folder of
    // 1050001 is listed and one of exactly 1050000 is not. Movie 3 has no file size, which counts
    // as 0, so all 10 bytes are extra. The last three are left out for lacking a folder size, a
    // file, or any details of the file.
    fake_.radarr().answer("/api/v3/movie", R"([
        {"id": 1, "title": "alpha", "year": 2001, "hasFile": true, "sizeOnDisk": 1050001,
         "movieFile": {"relativePath": "a.mkv", "size": 1000000}},
        {"id": 2, "title": "Beta", "year": 2002, "hasFile": true, "sizeOnDisk": 1050000,
         "movieFile": {"relativePath": "b.mkv", "size": 1000000}},
        {"id": 3, "title": "Beta", "year": 2003, "hasFile": true, "sizeOnDisk": 10,
         "movieFile": {"relativePath": "b2.mkv"}},
        {"id": 4, "title": "Alpha", "year": 2004, "hasFile": true, "sizeOnDisk": 3000,
         "movieFile": {"relativePath": "A.mkv", "size": 1000}},
        {"id": 5, "title": "No folder size", "year": 2005, "hasFile": true, "movieFile": {"relativePath": "n.mkv", "size": 1}},
        {"id": 6, "title": "No file", "year": 2006, "hasFile": false, "sizeOnDisk": 99, "movieFile": {"relativePath": "x"}},
        {"id": 7, "title": "Empty file", "year": 2007, "hasFile": true, "sizeOnDisk": 99, "movieFile": {}}
    ])");
    // Capitals have lower code points than small letters, so "Alpha" and "Beta" come before
    // "alpha"; an order that ignores case would put the two alphas together.
    EXPECT_EQ(
        http_get(app_.port(), "/api/movies/multi-file").body(),
        R"([{"title":"Alpha","year":2004,"importedFile":"A.mkv","importedSizeBytes":1000,"folderSizeBytes":3000,"extraBytes":2000},)"
        R"({"title":"Beta","year":2003,"importedFile":"b2.mkv","importedSizeBytes":0,"folderSizeBytes":10,"extraBytes":10},)"
        R"({"title":"alpha","year":2001,"importedFile":"a.mkv","importedSizeBytes":1000000,"folderSizeBytes":1050001,"extraBytes":50001}])");

    configure("wrong-key");
    const auto r = http_get(app_.port(), "/api/movies/multi-file");
    EXPECT_EQ(r.result_int(), 502);
    // A refusal is reported with its status as "Radarr error", unlike the "Radarr unavailable" of
    // the other failures.
    EXPECT_EQ(r.body(), R"({"detail":"Radarr error: 401"})");
}

TEST_F(LibraryApi, MultiFileReadsALibraryLargerThanATagList) {
    // 6,000 movies of about 4 KB each, as Radarr describes them: far past what a tag list may be.
    const std::string overview(4000, 'o');
    std::string list = "[";
    for (int id = 1; id <= 6000; ++id) {
        // Only the last movie has a folder larger than its file, 2000 against 1000 bytes. It can
        // appear in the answer only if the list was read to its very end.
        list += R"({"id": )" + std::to_string(id) + R"(, "title": "Movie", "year": 2000, "overview": ")" + overview +
                R"(", "hasFile": true, "sizeOnDisk": )" + (id == 6000 ? "2000" : "1000") +
                R"(, "movieFile": {"relativePath": "m.mkv", "size": 1000}},)";
    }
    // Overwrites the comma after the last movie, which closes the list and keeps it valid JSON.
    list.back() = ']';
    // Guards the test itself: 6,000 overviews alone make 24,000,000 bytes, above the 16,777,216
    // compared here. Should the list be made smaller, the test stops instead of passing without
    // proving anything.
    ASSERT_GT(list.size(), 16u << 20);
    fake_.radarr().answer("/api/v3/movie", list);
    const auto r = http_get(app_.port(), "/api/movies/multi-file");
    EXPECT_EQ(r.result_int(), 200);
    EXPECT_EQ(r.body(),
              R"([{"title":"Movie","year":2000,"importedFile":"m.mkv","importedSizeBytes":1000,"folderSizeBytes":2000,)"
              R"("extraBytes":1000}])");
}

// Shows are kept like movies, while each valid episode request goes to Sonarr with its series id.
TEST_F(LibraryApi, ShowsAreCachedAndEpisodesAskedPerSeries) {
    const bj::value shows = get_json("/api/shows");
    ASSERT_FALSE(shows.as_array().empty());
    std::string keys;
    for (const auto& member : shows.at(0).as_object()) keys += std::string(member.key()) + ",";
    EXPECT_EQ(keys,
              "id,title,year,tvdbId,genres,network,sizeOnDisk,posterUrl,"
              "tags,runtimeMinutes,seasons,");
    get_json("/api/shows");
    EXPECT_EQ(asked(fake_.sonarr(), "/api/v3/series"), 1u);

    fake_.sonarr().set_fault("/api/v3/series", {.status = 500});
    const auto failed = http_get(app_.port(), "/api/shows?refresh=true");
    EXPECT_EQ(failed.result_int(), 502);
    EXPECT_TRUE(bj::parse(failed.body()).at("detail").as_string().starts_with("Sonarr unavailable: "));
    // Compares parsed values with the list from the start: the failed refresh must have left the
    // cache as it was.
    EXPECT_EQ(get_json("/api/shows"), shows);

    const bj::value episodes = get_json("/api/shows/15/episodes");
    ASSERT_FALSE(episodes.as_array().empty());
    EXPECT_EQ(episodes.at(0).at("seriesId"), 15);
    EXPECT_EQ(get_json("/api/shows/424242/episodes"), bj::array{}) << "an unknown series is still asked";
    // Looks at the last request heard, so it must stay directly after the call for series 424242.
    // It shows that the empty list was Sonarr's answer for that id.
    EXPECT_EQ(fake_.sonarr().requests().back().target.find("seriesId=424242") != std::string::npos, true);
    EXPECT_EQ(http_get(app_.port(), "/api/shows/abc/episodes").result_int(), 422);
    // The two are series 15 and 424242; "abc" was refused without asking Sonarr.
    EXPECT_EQ(asked(fake_.sonarr(), "/api/v3/episode"), 2u);

    fake_.sonarr().set_fault("/api/v3/episode", {.drop = true});
    EXPECT_EQ(http_get(app_.port(), "/api/shows/15/episodes").result_int(), 502);
    // The fault is set for the episode path only, so another Sonarr route must go on answering.
    EXPECT_EQ(http_get(app_.port(), "/api/shows/tags").result_int(), 200);
}

// Uses the recorded Plex data first, then one section cut off in the middle, then settings without
// Plex.
TEST_F(LibraryApi, WatchedStateComesFromPlexOrIsEmpty) {
    const bj::value watched = get_json("/api/plex/watched");
    EXPECT_FALSE(watched.at("movies").as_array().empty());
    EXPECT_FALSE(watched.at("episodes").as_array().empty());
    EXPECT_EQ(watched.at("episodes").at(0).as_array().size(), 3u);

    // A section cut short is an error naming Plex and the section, never a list short of it.
    fake_.plex().set_fault("/library/sections/1/all", {.body_fault = fake::BodyFault::truncated});
    const auto cut = http_get(app_.port(), "/api/plex/watched");
    EXPECT_EQ(cut.result_int(), 502);
    EXPECT_TRUE(
        bj::parse(cut.body())
            .at("detail")
            .as_string()
            .starts_with("Plex unavailable: movie section 1: The connection closed before the answer was complete"))
        << cut.body();
    // Removes the fault so that the empty answer below can be due to the settings alone.
    fake_.plex().clear_faults();

    save_config(dir_.path() / "config.json", AppConfig{});  // nothing configured: no Plex to ask
    EXPECT_EQ(http_get(app_.port(), "/api/plex/watched").body(), R"({"movies":[],"episodes":[]})");
}

// A route that declares a typed query or path parameter refuses a malformed value before any work:
// the outside servers hear nothing, whether or not a catalogue is cached.
TEST_F(LibraryApi, MalformedQueriesAndPathsAnswer422BeforeAnyWork) {
    // `where` is the first entry of the error's "loc", telling whether the bad value stood in the
    // query or in the path.
    struct Case {
        const char* target;
        const char* where;
    };
    // An empty refresh value is malformed too, as is 2, though 1 is accepted elsewhere in these
    // tests. The storage targets are refused with no query at all.
    const Case cases[] = {
        {"/api/movies?refresh=abc", "query"}, {"/api/movies?refresh=", "query"},   {"/api/shows?refresh=abc", "query"},
        {"/api/shows?refresh=2", "query"},    {"/api/shows/abc/episodes", "path"}, {"/api/shows/1.5/episodes", "path"},
        {"/api/storage/disk", "query"},       {"/api/storage/library", "query"},   {"/api/storage/scan", "query"},
    };
    // Adds up all three servers, so a request sent to the wrong one is noticed as well.
    const auto heard = [this] {
        return fake_.radarr().requests().size() + fake_.sonarr().requests().size() + fake_.plex().requests().size();
    };
    // The empty pass must come first: both passes share one application, and nothing here empties
    // its cache again.
    for (const bool cached : {false, true}) {
        if (cached) {
            get_json("/api/movies");
            get_json("/api/shows");
        }
        // Taken after the cache is filled, because filling it sends requests of its own.
        const std::size_t before = heard();
        for (const Case& c : cases) {
            const auto r = http_get(app_.port(), c.target);
            EXPECT_EQ(r.result_int(), 422) << c.target << (cached ? " (cached)" : "");
            // Another status may come with a body of another shape, on which at() would throw and
            // end the remaining cases.
            if (r.result_int() == 422) {
                EXPECT_EQ(bj::parse(r.body()).at("detail").at(0).at("loc").at(0), c.where) << c.target;
            }
        }
        EXPECT_EQ(heard(), before) << (cached ? "cached" : "empty cache");
    }
}
