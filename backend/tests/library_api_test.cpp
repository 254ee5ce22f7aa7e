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

// Joins a fake media server, a folder with the settings file and the application under test. Tests
// steer the application by rewriting the settings or by changing the fake's answers and faults,
// and they count the requests the fake received to tell a cached answer from one that was asked
// for.
class LibraryApi : public ::testing::Test {
protected:
    // The members are built before this body runs, so app_ already exists when the settings are
    // first written. The tests therefore rely on the application reading the file when it needs it
    // and not just at its start.
    LibraryApi() { configure(API_KEY); }

    // The key goes to Radarr and Sonarr alike, while Plex keeps its token, so a wrong key leaves
    // Plex reachable. The ports come from the running fake.
    void configure(const std::string& key) {
        AppConfig config;
        config.radarr = {"127.0.0.1", fake_.radarr().port(), key, ""};
        config.sonarr = {"127.0.0.1", fake_.sonarr().port(), key, ""};
        config.plex = {"127.0.0.1", fake_.plex().port(), PLEX_TOKEN};
        save_config(dir_.path() / "config.json", config);
    }
    static std::size_t asked(fake::FakeService& service, const std::string& path) {
        std::size_t count = 0;
        // The comparison adds 1 or 0. It looks at the path alone, so episode requests count
        // whatever seriesId their query holds.
        for (const auto& request : service.requests()) count += request.path() == path;
        return count;
    }
    bj::value get_json(const std::string& target) {
        const auto r = http_get(app_.port(), target);
        // EXPECT is used because the fatal ASSERT macros need a function that returns void. After
        // a failure the body is still parsed, and text that is not JSON then throws.
        EXPECT_EQ(r.result_int(), 200) << target << ": " << r.body();
        return bj::parse(r.body());
    }

    // The order of these three matters: app_ needs the path of dir_, and since members are
    // destroyed in reverse, the application goes before its settings folder and the servers it
    // asks.
    fake::FakeMediaServer fake_{fake_options()};
    TempDir dir_;
    TestServer app_{context_for(dir_.path() / "config.json")};
};

std::string titles(const bj::value& list) {
    std::string out;
    for (const auto& item : list.as_array()) out += std::string(item.at("title").as_string()) + ";";
    return out;
}

}  // namespace

TEST_F(LibraryApi, MoviesAreServedFromRadarrInTheirRecordShape) {
    const auto r = http_get(app_.port(), "/api/movies");
    ASSERT_EQ(r.result_int(), 200);
    const bj::value movies = bj::parse(r.body());
    EXPECT_EQ(titles(movies), "Barbie;Akira;Moon;One Man, Six Wives and Twenty-Nine Children;");
    std::string keys;
    // Boost.JSON compares objects without regard to member order, so the keys are joined into one
    // string to pin their order as well.
    for (const auto& member : movies.at(0).as_object()) keys += std::string(member.key()) + ",";
    EXPECT_EQ(keys,
              "id,title,year,tmdbId,genres,tags,filePath,fileSizeBytes,"
              "quality,posterUrl,");
    // This size is far above 4294967295, so a 32-bit value anywhere on the way would change it.
    EXPECT_EQ(movies.at(0).at("fileSizeBytes"), 21304687315);
}

TEST_F(LibraryApi, TheMovieListIsCachedUntilARefresh) {
    const std::string first = http_get(app_.port(), "/api/movies").body();
    EXPECT_EQ(http_get(app_.port(), "/api/movies").body(), first);
    EXPECT_EQ(asked(fake_.radarr(), "/api/v3/movie"), 1u);

    // Radarr would refuse this key, so an unchanged body together with an unchanged count shows
    // that the cache alone answered.
    configure("changed-key");  // settings are not consulted while the cache is filled
    EXPECT_EQ(http_get(app_.port(), "/api/movies").body(), first);
    EXPECT_EQ(asked(fake_.radarr(), "/api/v3/movie"), 1u);

    configure(API_KEY);
    fake_.radarr().answer("/api/v3/movie", "[]");
    EXPECT_EQ(http_get(app_.port(), "/api/movies?refresh=true").body(), "[]");
    EXPECT_EQ(http_get(app_.port(), "/api/movies").body(), "[]") << "an empty library is a filled cache";
    // One request filled the cache and one refreshed it. If an empty list were taken for an
    // unfilled cache, the plain read before this would have made a third.
    EXPECT_EQ(asked(fake_.radarr(), "/api/v3/movie"), 2u);
    EXPECT_EQ(http_get(app_.port(), "/api/movies?refresh=maybe").result_int(), 422);
}

TEST_F(LibraryApi, AFailedRefreshAnswers502AndKeepsTheCachedList) {
    const std::string first = http_get(app_.port(), "/api/movies").body();
    // An error status and a connection dropped without an answer count alike as Radarr being
    // unavailable.
    for (fake::Fault fault : {fake::Fault{.status = 503}, fake::Fault{.drop = true}}) {
        fake_.radarr().set_fault("/api/v3/movie", fault);
        const auto r = http_get(app_.port(), "/api/movies?refresh=1");
        EXPECT_EQ(r.result_int(), 502);
        EXPECT_TRUE(bj::parse(r.body()).at("detail").as_string().starts_with("Radarr unavailable: ")) << r.body();
        // A plain read after each failure shows that the list is replaced only once a new one has
        // been read in full.
        EXPECT_EQ(http_get(app_.port(), "/api/movies").body(), first);
    }
    // Here Radarr does answer, but with text that cannot be parsed. That gives a different status,
    // yet the cached list has to survive it too.
    fake_.radarr().set_fault("/api/v3/movie", {.body_fault = fake::BodyFault::malformed});
    EXPECT_EQ(http_get(app_.port(), "/api/movies?refresh=true").result_int(), 500) << "a broken body is no 502";
    EXPECT_EQ(http_get(app_.port(), "/api/movies").body(), first);
}

TEST_F(LibraryApi, RadarrTagsAreNeverCachedAndARefusalGivesNone) {
    // Both sides of the comparison are calls, so this line makes the two requests that are counted
    // next.
    EXPECT_EQ(get_json("/api/movies/tags").as_array().size(), get_json("/api/movies/tags").as_array().size());
    EXPECT_EQ(asked(fake_.radarr(), "/api/v3/tag"), 2u);
    configure("wrong-key");
    EXPECT_EQ(http_get(app_.port(), "/api/movies/tags").body(), "[]");
    // A refused key counts as having no tags, but a dropped connection is no answer at all and is
    // reported.
    fake_.radarr().set_fault("/api/v3/tag", {.drop = true});
    EXPECT_EQ(http_get(app_.port(), "/api/movies/tags").result_int(), 502);
}

TEST_F(LibraryApi, MultiFileListsMoviesWithMoreThanFivePercentExtraSortedByCodePoint) {
    // Movie 1 has 50001 bytes extra on 1000000, just over five percent, while movie 2 with 50000
    // is exactly at the limit and left out. Movie 3 gives no file size, which counts as 0, so all
    // its 10 bytes are extra. Movies 5 to 7 lack a folder size, a file or the file's details and
    // are skipped.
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
    // By code point capitals sort before small letters, A being 65 and a 97, so the order is
    // Alpha, Beta, alpha. Sorting without regard to case would put the two alphas together.
    EXPECT_EQ(
        http_get(app_.port(), "/api/movies/multi-file").body(),
        R"([{"title":"Alpha","year":2004,"importedFile":"A.mkv","importedSizeBytes":1000,"folderSizeBytes":3000,"extraBytes":2000},)"
        R"({"title":"Beta","year":2003,"importedFile":"b2.mkv","importedSizeBytes":0,"folderSizeBytes":10,"extraBytes":10},)"
        R"({"title":"alpha","year":2001,"importedFile":"a.mkv","importedSizeBytes":1000000,"folderSizeBytes":1050001,"extraBytes":50001}])");

    // The tags route turns a refused key into an empty list, but this one reports it with the
    // status. That the earlier success does not answer here also shows that its result is not
    // kept.
    configure("wrong-key");
    const auto r = http_get(app_.port(), "/api/movies/multi-file");
    EXPECT_EQ(r.result_int(), 502);
    EXPECT_EQ(r.body(), R"({"detail":"Radarr error: 401"})");
}

TEST_F(LibraryApi, MultiFileReadsALibraryLargerThanATagList) {
    // 6,000 movies of about 4 KB each, as Radarr describes them: far past what a tag list may be.
    const std::string overview(4000, 'o');
    std::string list = "[";
    // Only the last movie has extra bytes, so finding it in the answer proves that the list was
    // read to its end.
    for (int id = 1; id <= 6000; ++id) {
        list += R"({"id": )" + std::to_string(id) + R"(, "title": "Movie", "year": 2000, "overview": ")" + overview +
                R"(", "hasFile": true, "sizeOnDisk": )" + (id == 6000 ? "2000" : "1000") +
                R"(, "movieFile": {"relativePath": "m.mkv", "size": 1000}},)";
    }
    // Overwrites the comma after the last movie, which would otherwise make the list invalid JSON.
    list.back() = ']';
    // Guards the premise of the test: the overviews alone come to 24000000 bytes, against a bound
    // of 16777216.
    ASSERT_GT(list.size(), 16u << 20);
    fake_.radarr().answer("/api/v3/movie", list);
    const auto r = http_get(app_.port(), "/api/movies/multi-file");
    EXPECT_EQ(r.result_int(), 200);
    EXPECT_EQ(r.body(),
              R"([{"title":"Movie","year":2000,"importedFile":"m.mkv","importedSizeBytes":1000,"folderSizeBytes":2000,)"
              R"("extraBytes":1000}])");
}

TEST_F(LibraryApi, ShowsAreCachedAndEpisodesAskedPerSeries) {
    const bj::value shows = get_json("/api/shows");
    ASSERT_FALSE(shows.as_array().empty());
    std::string keys;
    for (const auto& member : shows.at(0).as_object()) keys += std::string(member.key()) + ",";
    EXPECT_EQ(keys,
              "id,title,year,tvdbId,genres,network,sizeOnDisk,posterUrl,"
              "tags,runtimeMinutes,seasons,");
    // The answer is not needed here; the call is made so that the count can show it came from the
    // cache.
    get_json("/api/shows");
    EXPECT_EQ(asked(fake_.sonarr(), "/api/v3/series"), 1u);

    fake_.sonarr().set_fault("/api/v3/series", {.status = 500});
    const auto failed = http_get(app_.port(), "/api/shows?refresh=true");
    EXPECT_EQ(failed.result_int(), 502);
    EXPECT_TRUE(bj::parse(failed.body()).at("detail").as_string().starts_with("Sonarr unavailable: "));
    EXPECT_EQ(get_json("/api/shows"), shows);

    const bj::value episodes = get_json("/api/shows/15/episodes");
    ASSERT_FALSE(episodes.as_array().empty());
    EXPECT_EQ(episodes.at(0).at("seriesId"), 15);
    // An empty list for an unknown series is a normal answer, not an error, and it comes from
    // Sonarr rather than from a look into the cached shows.
    EXPECT_EQ(get_json("/api/shows/424242/episodes"), bj::array{}) << "an unknown series is still asked";
    EXPECT_EQ(fake_.sonarr().requests().back().target.find("seriesId=424242") != std::string::npos, true);
    EXPECT_EQ(http_get(app_.port(), "/api/shows/abc/episodes").result_int(), 422);
    // The two requests are for series 15 and 424242. The path abc was refused with 422 before
    // Sonarr was asked.
    EXPECT_EQ(asked(fake_.sonarr(), "/api/v3/episode"), 2u);

    fake_.sonarr().set_fault("/api/v3/episode", {.drop = true});
    EXPECT_EQ(http_get(app_.port(), "/api/shows/15/episodes").result_int(), 502);
    // The fault is set on the episode path alone, so other Sonarr routes go on answering.
    EXPECT_EQ(http_get(app_.port(), "/api/shows/tags").result_int(), 200);
}

TEST_F(LibraryApi, WatchedStateComesFromPlexOrIsEmpty) {
    const bj::value watched = get_json("/api/plex/watched");
    EXPECT_FALSE(watched.at("movies").as_array().empty());
    EXPECT_FALSE(watched.at("episodes").as_array().empty());
    // A watched episode is written as a list of three values and not as an object with names.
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
    // Without this the section would still be cut short, and the empty answer below could not be
    // put down to the missing settings.
    fake_.plex().clear_faults();

    save_config(dir_.path() / "config.json", AppConfig{});  // nothing configured: no Plex to ask
    EXPECT_EQ(http_get(app_.port(), "/api/plex/watched").body(), R"({"movies":[],"episodes":[]})");
}

// A route that declares a typed query or path parameter refuses a malformed value before any work:
// the outside servers hear nothing, whether or not a catalogue is cached.
TEST_F(LibraryApi, MalformedQueriesAndPathsAnswer422BeforeAnyWork) {
    struct Case {
        const char* target;
        // The first entry of the error's loc, which tells whether the query or the path was at
        // fault.
        const char* where;
    };
    // An empty refresh and the number 2 are no flags, and 1.5 is no series number. The storage
    // targets carry no query at all and are refused for the parameter they lack.
    const Case cases[] = {
        {"/api/movies?refresh=abc", "query"}, {"/api/movies?refresh=", "query"},   {"/api/shows?refresh=abc", "query"},
        {"/api/shows?refresh=2", "query"},    {"/api/shows/abc/episodes", "path"}, {"/api/shows/1.5/episodes", "path"},
        {"/api/storage/disk", "query"},       {"/api/storage/library", "query"},   {"/api/storage/scan", "query"},
    };
    const auto heard = [this] {
        return fake_.radarr().requests().size() + fake_.sonarr().requests().size() + fake_.plex().requests().size();
    };
    // The pass with empty caches has to come first, because the second one fills them.
    for (const bool cached : {false, true}) {
        if (cached) {
            get_json("/api/movies");
            get_json("/api/shows");
        }
        // Taken after the caches are filled, so that the requests which filled them are not held
        // against the malformed ones.
        const std::size_t before = heard();
        for (const Case& c : cases) {
            const auto r = http_get(app_.port(), c.target);
            EXPECT_EQ(r.result_int(), 422) << c.target << (cached ? " (cached)" : "");
            // Any other answer may have no detail to look into, and reading it would throw and end
            // the test before the remaining cases ran.
            if (r.result_int() == 422) {
                EXPECT_EQ(bj::parse(r.body()).at("detail").at(0).at("loc").at(0), c.where) << c.target;
            }
        }
        EXPECT_EQ(heard(), before) << (cached ? "cached" : "empty cache");
    }
}
