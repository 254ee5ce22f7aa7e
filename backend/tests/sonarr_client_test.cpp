// The Sonarr client against the fake server: series and season filters, episode filters,
// fall-backs, required keys, status handling and the connection test.
#include "core/json/records.hpp"
#include "fake_support.hpp"
#include "net/errors.hpp"
#include "services/sonarr.hpp"

#include <gtest/gtest.h>

using namespace wayfold;
using namespace std::chrono_literals;
using services::EpisodeRecord;
using services::ShowRecord;
using services::SonarrClient;

namespace {

class SonarrTest : public ::testing::Test {
protected:
    // Port 0 stands for the fake server's own port; another value is used as given, which lets a
    // test aim where nothing answers. The timeouts keep a stuck request from hanging the test.
    SonarrClient client(const std::string& key = API_KEY, unsigned short port = 0) {
        return SonarrClient("127.0.0.1", port ? port : fake_.sonarr().port(), key, "", net::Timeouts::all(2s));
    }
    // Replaces the fake's answer for this path, then sends one request through a client of its
    // own, which is closed on the same loop before it goes out of scope.
    std::vector<ShowRecord> series_from(const std::string& body) {
        fake_.sonarr().answer("/api/v3/series", body);
        auto sonarr = client();
        auto series = loop_.run(sonarr.get_series());
        loop_.run(sonarr.aclose());
        return series;
    }
    std::vector<EpisodeRecord> episodes_from(const std::string& body) {
        fake_.sonarr().answer("/api/v3/episode", body);
        auto sonarr = client();
        auto episodes = loop_.run(sonarr.get_episodes(9));
        loop_.run(sonarr.aclose());
        return episodes;
    }

    fake::FakeMediaServer fake_{fake_options()};
    Loop loop_;
};

// Empty statistics leave the key out altogether: season(1, "") gives {"seasonNumber": 1}, which is
// how a season without statistics is made.
std::string season(int number, const std::string& statistics) {
    return R"({"seasonNumber": )" + std::to_string(number) +
           (statistics.empty() ? "" : R"(, "statistics": )" + statistics) + "}";
}
// Total and size are fixed at 10 and 100, and the expected texts below repeat them, so a change
// here has to be made there too.
std::string files(int count) {
    return R"({"episodeFileCount": )" + std::to_string(count) + R"(, "totalEpisodeCount": 10, "sizeOnDisk": 100})";
}

// The JSON form the Shows API serves, which makes expectations short to write.
std::string json_of(const std::vector<ShowRecord>& shows) { return boost::json::serialize(json::encode(shows)); }

}  // namespace

TEST_F(SonarrTest, ReadsARecordedLibrary) {
    auto sonarr = client();
    const auto series = loop_.run(sonarr.get_series());
    const auto episodes = loop_.run(sonarr.get_episodes(15));
    const auto none = loop_.run(sonarr.get_episodes(42));
    const auto tags = loop_.run(sonarr.get_tags());
    loop_.run(sonarr.aclose());

    std::vector<std::int64_t> ids;
    for (const auto& show : series) ids.push_back(show.id);
    EXPECT_EQ(ids, (std::vector<std::int64_t>{15, 20, 246, 359, 163})) << "The IT Crowd has no episode file";
    EXPECT_EQ(
        boost::json::serialize(json::encode(series.at(0))),
        R"({"id":15,"title":"Bored to Death","year":2009,"tvdbId":104641,)"
        R"("genres":["Comedy","Crime","Drama","Mystery","Thriller"],"network":"HBO","sizeOnDisk":42126029447,)"
        R"("posterUrl":"https://artworks.thetvdb.com/banners/posters/104641-6.jpg","tags":[],"runtimeMinutes":26,"seasons":[)"
        R"({"seasonNumber":1,"episodeFileCount":8,"totalEpisodeCount":8,"sizeOnDisk":15269273511},)"
        R"({"seasonNumber":2,"episodeFileCount":8,"totalEpisodeCount":8,"sizeOnDisk":13818722890},)"
        R"({"seasonNumber":3,"episodeFileCount":8,"totalEpisodeCount":8,"sizeOnDisk":13038033046}]})");
    EXPECT_EQ(series.at(3).network, "") << "Sonarr left network out";
    EXPECT_EQ(series.at(4).seasons.size(), 1u) << "season 2 of Severance has no file yet";

    std::vector<std::int64_t> episode_ids;
    for (const auto& episode : episodes) episode_ids.push_back(episode.id);
    EXPECT_EQ(episode_ids, (std::vector<std::int64_t>{1481, 1482, 1488, 1504}));
    // Larger than 2147483647, so a signed 32-bit size would not hold it.
    EXPECT_EQ(episodes.at(0).fileSizeBytes, 3519411768);
    EXPECT_TRUE(none.empty());
    // The log follows call order: 0 is the series list, 1 the episodes of 15, 2 those of 42.
    // includeEpisodeFile=true asks Sonarr for the file's path and size, which the records need.
    EXPECT_EQ(fake_.sonarr().requests().at(1).target, "/api/v3/episode?seriesId=15&includeEpisodeFile=true");
    EXPECT_EQ(fake_.sonarr().requests().at(2).target, "/api/v3/episode?seriesId=42&includeEpisodeFile=true");
    EXPECT_EQ(tags.size(), 3u);
}

TEST_F(SonarrTest, SeriesAndSeasonFiltersAndFallBacks) {
    struct Case {
        const char* name;
        std::string json;
        std::string expected;  // the served form; "[]" when the series is left out
    };
    // Has no closing brace: each case appends its own keys and then closes the object.
    const std::string head = R"({"id": 3, "title": "Wire")";
    // The served form when little but id and title is known: year and posterUrl null, numbers 0,
    // network and lists empty. It ends inside the seasons array, so a case closes it with season2
    // and "]}]".
    const std::string bare =
        R"([{"id":3,"title":"Wire","year":null,"tvdbId":0,"genres":[],"network":"","sizeOnDisk":0,)"
        R"("posterUrl":null,"tags":[],"runtimeMinutes":0,"seasons":[)";
    const std::string season2 = R"({"seasonNumber":2,"episodeFileCount":1,"totalEpisodeCount":10,"sizeOnDisk":100})";
    // A season stays if it is not season 0 and has a file, and a series stays if one of its
    // seasons does. With 1, 0 and 1 files in seasons 0, 1 and 2, season 2 alone is served. The
    // series' sizeOnDisk comes from its own statistics, not from a sum: it is 0 in `bare` although
    // season 2 holds 100, and 9 where the statistics say so. A missing network becomes empty text
    // while null stays null. The poster is found by its coverType, as the banner stands first in
    // the list.
    const Case cases[] = {
        {"only specials have files", head + R"(, "seasons": [)" + season(0, files(3)) + "]}", "[]"},
        {"no seasons", head + "}", "[]"},
        {"only season 2 has files",
         head + R"(, "seasons": [)" + season(0, files(1)) + "," + season(1, files(0)) + "," + season(2, files(1)) +
             "]}",
         bare + season2 + "]}]"},
        {"season without statistics", head + R"(, "seasons": [)" + season(1, "") + "," + season(2, files(1)) + "]}",
         bare + season2 + "]}]"},
        {"null and zero fall back",
         head + R"(, "year": null, "runtime": null, "tvdbId": null, "statistics": null, "seasons": [)" +
             season(2, files(1)) + "]}",
         bare + season2 + "]}]"},
        {"runtime 0 and no series statistics", head + R"(, "runtime": 0, "seasons": [)" + season(2, files(1)) + "]}",
         bare + season2 + "]}]"},
        {"network null stays null", head + R"(, "network": null, "seasons": [)" + season(2, files(1)) + "]}",
         R"([{"id":3,"title":"Wire","year":null,"tvdbId":0,"genres":[],"network":null,"sizeOnDisk":0,)"
         R"("posterUrl":null,"tags":[],"runtimeMinutes":0,"seasons":[)" +
             season2 + "]}]"},
        {"all fields",
         head +
             R"(, "year": 2002, "tvdbId": 79126, "genres": ["Drama"], "network": "HBO", "statistics": {"sizeOnDisk": 9},
            "images": [{"coverType": "banner", "remoteUrl": "b"}, {"coverType": "poster", "remoteUrl": "p"}],
            "tags": [4], "runtime": 60, "seasons": [)" +
             season(2, files(1)) + "]}",
         R"([{"id":3,"title":"Wire","year":2002,"tvdbId":79126,"genres":["Drama"],"network":"HBO","sizeOnDisk":9,)"
         R"("posterUrl":"p","tags":[4],"runtimeMinutes":60,"seasons":[)" +
             season2 + "]}]"},
    };
    for (const auto& c : cases) EXPECT_EQ(json_of(series_from("[" + c.json + "]")), c.expected) << c.name;
}

TEST_F(SonarrTest, EpisodeFiltersAndFallBacks) {
    // The size does not fit a signed 32-bit number.
    const std::string file = R"("episodeFile": {"path": "/tv/e.mkv", "size": 4000000000})";
    // Episodes 1 to 3 are dropped: a null file, hasFile false despite a file, and an empty file
    // object. Episode 4 stays although it belongs to season 0, unlike in the series list, where
    // specials are left out; its missing title becomes empty text and its null runtime 0.
    const std::string body =
        "["
        R"({"id": 1, "seriesId": 9, "seasonNumber": 1, "episodeNumber": 1, "hasFile": true, "episodeFile": null},)"
        R"({"id": 2, "seriesId": 9, "seasonNumber": 1, "episodeNumber": 2, "hasFile": false, )" +
        file +
        "},"
        R"({"id": 3, "seriesId": 9, "seasonNumber": 1, "episodeNumber": 3, "hasFile": true, "episodeFile": {}},)"
        R"({"id": 4, "seriesId": 9, "seasonNumber": 0, "episodeNumber": 1, "hasFile": true, "runtime": null, )" +
        file +
        "},"
        R"({"id": 5, "seriesId": 9, "seasonNumber": 2, "episodeNumber": 7, "title": "Final", "runtime": 58, "hasFile": true, )" +
        file +
        "}"
        "]";
    EXPECT_EQ(boost::json::serialize(json::encode(episodes_from(body))),
              R"([{"id":4,"seriesId":9,"seasonNumber":0,"episodeNumber":1,"title":"","runtimeMinutes":0,)"
              R"("filePath":"/tv/e.mkv","fileSizeBytes":4000000000},)"
              R"({"id":5,"seriesId":9,"seasonNumber":2,"episodeNumber":7,"title":"Final","runtimeMinutes":58,)"
              R"("filePath":"/tv/e.mkv","fileSizeBytes":4000000000}])");
}

TEST_F(SonarrTest, AMissingRequiredKeyFailsTheWholeAnswer) {
    struct Case {
        const char* path;
        std::string body;
        std::string text;
    };
    // A valid series placed before the broken one: it shows that one bad element fails the list
    // rather than being skipped, and that the index in the text counts from 0.
    const std::string ok =
        R"({"id": 1, "title": "A", "seasons": [{"seasonNumber": 1, "statistics": {"episodeFileCount": 1}}]})";
    // Each text names the list, the element and the path down to the missing key. The series with
    // the broken image has no seasons and would otherwise be left out, so the keys are checked
    // even on a series the filter would drop. An episodeFile holding a path but no size is an
    // error, whereas the empty one in the test above just drops the episode.
    const Case cases[] = {
        {"/api/v3/series", "[" + ok + R"(, {"id": 2}])", "Sonarr series list, element 1: 'title' is missing"},
        {"/api/v3/series", R"([{"id": 2, "title": "B", "seasons": [{"statistics": {}}]}])",
         "Sonarr series list, element 0.seasons[0]: 'seasonNumber' is missing"},
        {"/api/v3/series", R"([{"id": 2, "title": "B", "images": [{"url": "x"}]}])",
         "Sonarr series list, element 0.images[0]: 'coverType' is missing"},
        {"/api/v3/episode",
         R"([{"id": 1, "seriesId": 9, "seasonNumber": 1, "hasFile": true, "episodeFile": {"path": "p", "size": 1}}])",
         "Sonarr episode list, element 0: 'episodeNumber' is missing"},
        {"/api/v3/episode",
         R"([{"id": 1, "seriesId": 9, "seasonNumber": 1, "episodeNumber": 1, "hasFile": true, "episodeFile": {"path": "p"}}])",
         "Sonarr episode list, element 0.episodeFile: 'size' is missing"},
    };
    for (const auto& c : cases) {
        fake_.sonarr().answer(c.path, c.body);
        auto sonarr = client();
        const bool series = std::string(c.path) == "/api/v3/series";
        // The exception is caught inside failure_text, so the client is still closed below.
        EXPECT_EQ(failure_text<OutsideError>([&] {
                      if (series)
                          loop_.run(sonarr.get_series());
                      else
                          loop_.run(sonarr.get_episodes(9));
                  }),
                  c.text);
        loop_.run(sonarr.aclose());
    }
}

TEST_F(SonarrTest, StatusesAndTheConnectionTest) {
    auto rejected = client("wrong");
    // With a refused key, tags come back as an empty list and the connection test reports false,
    // while series and episodes throw.
    EXPECT_TRUE(loop_.run(rejected.get_tags()).empty());
    EXPECT_THROW(loop_.run(rejected.get_series()), net::HttpStatusError);
    EXPECT_THROW(loop_.run(rejected.get_episodes(15)), net::HttpStatusError);
    EXPECT_FALSE(loop_.run(rejected.test_connection()).connected);
    loop_.run(rejected.aclose());

    auto accepted = client();
    EXPECT_TRUE(loop_.run(accepted.test_connection()).connected);
    loop_.run(accepted.aclose());

    // Port 1 is not 0, so the client uses it as given. With nothing listening there the failure is
    // a ConnectError and not a status, and the connection test still answers instead of throwing.
    auto nowhere = client(API_KEY, 1);
    EXPECT_FALSE(loop_.run(nowhere.test_connection()).connected);
    EXPECT_THROW(loop_.run(nowhere.get_series()), net::ConnectError);
    loop_.run(nowhere.aclose());
}
