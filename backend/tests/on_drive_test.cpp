// /api/movies/on-drive and /api/shows/{id}/on-drive: which catalogue files the queue would find on
// the drive, against the fake media server and real files in a temporary folder.
#include "app/routers/on_drive.hpp"

#include "core/config.hpp"
#include "fake_support.hpp"
#include "temp_dir.hpp"
#include "test_server.hpp"

#include <gtest/gtest.h>

using namespace wayfold;
namespace fs = std::filesystem;

namespace {

// The second field is how many trailing names are kept: depth 2 cuts "/m/Heat (1995)/Heat.mkv" to
// folder and file, depth 3 also keeps the show's folder. Both kinds of slash split a path, and the
// result is joined with "/". A path with fewer names than the depth comes back as it was, so
// "/Heat.mkv" keeps its leading slash. ".." counts as a name and is not resolved, so a caller must
// still check where the result leads.
TEST(QueuedRelativePath, KeepsTheLastNamesAsThePageQueuesThem) {
    const struct {
        std::string path;
        std::size_t depth;
        std::string relative;
    } cases[] = {
        {"/m/Heat (1995)/Heat.mkv", 2, "Heat (1995)/Heat.mkv"},
        {R"(D:\Movies\Heat\Heat.mkv)", 2, "Heat/Heat.mkv"},
        {"/tv/Show/Season 01/e.mkv", 3, "Show/Season 01/e.mkv"},
        {"Heat.mkv", 2, "Heat.mkv"},
        {"/Heat.mkv", 2, "/Heat.mkv"},
        {"/m/../evil.mkv", 2, "../evil.mkv"},
    };
    for (const auto& c : cases) EXPECT_EQ(routers::queued_relative_path(c.path, c.depth), c.relative) << c.path;
}

// Gives a test its own temporary folder with a "source" and a "drive" tree, a fake media server
// and a running backend. Settings reach the backend through config.json alone: the constructor
// body writes that file after app_ is built, and a test may rewrite it between two requests.
class OnDrive : public ::testing::Test {
protected:
    OnDrive() {
        configure([](StorageConfig&) {});
    }

    // Starts from a fresh AppConfig on every call, so a change made by an earlier call is dropped,
    // not added to. The change runs last, just before saving, so it can override the folders set
    // here.
    template <class Change>
    void configure(Change change) {
        AppConfig config;
        config.radarr = {"127.0.0.1", fake_.radarr().port(), API_KEY, ""};
        config.sonarr = {"127.0.0.1", fake_.sonarr().port(), API_KEY, ""};
        config.storage.movies_path = (drive() / "Movies").string();
        config.storage.tv_path = (drive() / "TV").string();
        // The fake servers report paths below "/srv", and the prefix pair turns them into real
        // files: "/srv/m/M1/f.mkv" becomes m/M1/f.mkv below source(). A path with another start,
        // such as "/gone/M4/f.mkv", has no file behind it, which is how a test puts a source out
        // of reach.
        config.storage.radarr_remote_prefix = "/srv";
        config.storage.radarr_local_prefix = source().string();
        config.storage.sonarr_remote_prefix = "/srv";
        config.storage.sonarr_local_prefix = source().string();
        change(config.storage);
        save_config(dir_.path() / "config.json", config);
    }
    fs::path source() const { return dir_.path() / "source"; }
    fs::path drive() const { return dir_.path() / "drive"; }
    // Returns the raw body, so the tests compare exact text, including the order of the ids. A
    // status other than 200 is recorded with the body but does not end the test.
    std::string on_drive(const std::string& target) {
        const auto r = http_get(app_.port(), target);
        EXPECT_EQ(r.result_int(), 200) << r.body();
        return r.body();
    }
    // The path goes into the JSON unescaped, so it must hold no quote or backslash. The size
    // reported is 1 while the tests write sources of 10 bytes: a 10-byte copy counts and a 4-byte
    // one does not, so the size compared is that of the source file on disk.
    static std::string movie(int id, const std::string& path) {
        return R"({"id": )" + std::to_string(id) + R"(, "title": "M", "year": 2000, "tmdbId": )" + std::to_string(id) +
               R"(, "hasFile": true, "movieFile": {"path": ")" + path + R"(", "size": 1}})";
    }

    // The order matters: app_ is built from the path of dir_, and members are destroyed in
    // reverse, so the backend is gone before the fake server and the folder are.
    TempDir dir_;
    fake::FakeMediaServer fake_{fake_options()};
    TestServer app_{context_for(dir_.path() / "config.json")};
};

TEST_F(OnDrive, AMovieIsOnTheDriveWhereTheQueueWouldCopyItAndAsLarge) {
    // 1: copied whole; 2: a shorter, unfinished copy; 3: not copied; 4: its source out of reach and
    // a copy there; 5: its source out of reach and an empty file there; 6: its name leads out of the
    // movies folder, and a file waits where it would lead.
    for (int id : {1, 2, 3}) write_file(source() / "m" / ("M" + std::to_string(id)) / "f.mkv", 10);
    write_file(drive() / "Movies" / "M1" / "f.mkv", 10);
    write_file(drive() / "Movies" / "M2" / "f.mkv", 4);
    // With no source to measure against, a copy that is not empty is enough: 4 is listed for its
    // 10 bytes, 5 is not for its 0.
    write_file(drive() / "Movies" / "M4" / "f.mkv", 10);
    write_file(drive() / "Movies" / "M5" / "f.mkv", 0);
    // The last two names of movie 6 are "../evil.mkv", which from drive/Movies leads to this file.
    // It exists and is not empty, so what keeps 6 out of the answer is that it lies outside the
    // movies folder.
    write_file(drive() / "evil.mkv", 10);
    write_file(source() / "evil.mkv", 10);
    fake_.radarr().answer("/api/v3/movie", "[" + movie(1, "/srv/m/M1/f.mkv") + "," + movie(2, "/srv/m/M2/f.mkv") + "," +
                                               movie(3, "/srv/m/M3/f.mkv") + "," + movie(4, "/gone/M4/f.mkv") + "," +
                                               movie(5, "/gone/M5/f.mkv") + "," + movie(6, "/srv/Movies/../evil.mkv") +
                                               "]");
    EXPECT_EQ(on_drive("/api/movies/on-drive"), R"({"on_drive":[1,4]})");
}

// A copy converted on the way keeps the base name with its container's extension; an empty one, or
// one of another name, is not the movie's.
TEST_F(OnDrive, AConvertedCopyIsTheMoviesCopy) {
    for (int id : {1, 2, 3, 4}) write_file(source() / "m" / ("M" + std::to_string(id)) / "f.mkv", 10);
    // Four bytes against a source of ten would be an unfinished copy under the same name. With
    // another extension the sizes are not compared, since a converted file has a size of its own.
    write_file(drive() / "Movies" / "M1" / "f.mp4", 4);
    write_file(drive() / "Movies" / "M2" / "f.mp4", 0);
    write_file(drive() / "Movies" / "M3" / "g.mp4", 4);
    // The other way round: an .mp4 source with an .mkv copy counts too. Movie 4 has a source and
    // no copy at all.
    write_file(source() / "m" / "M5" / "f.mp4", 10);
    write_file(drive() / "Movies" / "M5" / "f.mkv", 4);
    fake_.radarr().answer("/api/v3/movie", "[" + movie(1, "/srv/m/M1/f.mkv") + "," + movie(2, "/srv/m/M2/f.mkv") + "," +
                                               movie(3, "/srv/m/M3/f.mkv") + "," + movie(4, "/srv/m/M4/f.mkv") + "," +
                                               movie(5, "/srv/m/M5/f.mp4") + "]");
    EXPECT_EQ(on_drive("/api/movies/on-drive"), R"({"on_drive":[1,5]})");
}

TEST_F(OnDrive, TheAnswerFollowsTheSettingsOfTheMomentAndTheCachedList) {
    write_file(source() / "m" / "M1" / "f.mkv", 10);
    // Two copies wait where the first settings do not look: with the folder structure kept, the
    // place checked is Movies/M1/f.mkv, which does not exist.
    write_file(drive() / "Movies" / "f.mkv", 10);
    write_file(drive() / "Elsewhere" / "M1" / "f.mkv", 10);
    fake_.radarr().answer("/api/v3/movie", "[" + movie(1, "/srv/m/M1/f.mkv") + "]");
    EXPECT_EQ(on_drive("/api/movies/on-drive"), R"({"on_drive":[]})");
    configure([](StorageConfig& storage) { storage.preserve_structure = false; });
    EXPECT_EQ(on_drive("/api/movies/on-drive"), R"({"on_drive":[1]})") << "flat, as the queue copies then";
    // The flat layout set above does not carry over, so the file is sought at Elsewhere/M1/f.mkv
    // again.
    configure([this](StorageConfig& storage) { storage.movies_path = (drive() / "Elsewhere").string(); });
    EXPECT_EQ(on_drive("/api/movies/on-drive"), R"({"on_drive":[1]})");

    fake_.radarr().answer("/api/v3/movie", "[]");
    EXPECT_EQ(on_drive("/api/movies/on-drive"), R"({"on_drive":[1]})") << "the list the page was given";
    // The refresh replaces the cached list that the on-drive answer reads, so the movie disappears
    // although its copy is still on the drive.
    EXPECT_EQ(http_get(app_.port(), "/api/movies?refresh=true").body(), "[]");
    EXPECT_EQ(on_drive("/api/movies/on-drive"), R"({"on_drive":[]})");
}

TEST_F(OnDrive, AFolderTheQueueRefusesIsNeverLookedInto) {
    // A movie whose relative path is a bare name lands straight in the folder: "/" would make it /f.mkv.
    write_file(source() / "f.mkv", 10);
    fake_.radarr().answer("/api/v3/movie", "[" + movie(1, "/srv/f.mkv") + "]");
    // A refused folder gives status 200 and an empty list, not an error.
    for (const std::string folder : {"", "relative/folder", "/"}) {
        configure([&](StorageConfig& storage) { storage.movies_path = folder; });
        EXPECT_EQ(on_drive("/api/movies/on-drive"), R"({"on_drive":[]})") << "'" << folder << "'";
    }
}

TEST_F(OnDrive, AnEpisodeIsOnTheDriveBelowItsShowAndSeasonFolders) {
    write_file(source() / "tv" / "Show" / "Season 01" / "e1.mkv", 10);
    write_file(source() / "tv" / "Show" / "Season 01" / "e2.mkv", 10);
    // Three names are kept for an episode: "/srv/tv/Show/Season 01/e1.mkv" is sought at
    // TV/Show/Season 01/e1.mkv.
    write_file(drive() / "TV" / "Show" / "Season 01" / "e1.mkv", 10);
    write_file(drive() / "TV" / "Season 01" / "e2.mkv", 10);  // one folder short: not where the queue writes
    const auto episode = [](int id, const std::string& name) {
        return R"({"id": )" + std::to_string(id) + R"(, "seriesId": 9, "seasonNumber": 1, "episodeNumber": )" +
               std::to_string(id) +
               R"(, "title": "E", "hasFile": true, "episodeFile": {"path": "/srv/tv/Show/Season 01/)" + name +
               R"(", "size": 10}})";
    };
    fake_.sonarr().answer("/api/v3/episode", "[" + episode(11, "e1.mkv") + "," + episode(12, "e2.mkv") + "]");
    EXPECT_EQ(on_drive("/api/shows/9/on-drive"), R"({"on_drive":[11]})");
}

TEST_F(OnDrive, TheWholeTvCatalogueIsAnsweredAtOnceAndItsEpisodesAskedOncePerList) {
    // The statistics claim one file per season, yet show 5 is expected with an episode_count of 2:
    // the count comes from the episode list.
    const auto series = [](int id) {
        return R"({"id": )" + std::to_string(id) + R"(, "title": "S", "tvdbId": )" + std::to_string(id) +
               R"(, "seasons": [{"seasonNumber": 1, "statistics": {"episodeFileCount": 1}}]})";
    };
    // Also writes the 10-byte source file, so building the JSON prepares the disk; a copy must
    // have 10 bytes as well to count.
    const auto episode = [this](int id, int series_id) {
        const std::string name = "Show " + std::to_string(series_id) + "/Season 01/e" + std::to_string(id) + ".mkv";
        write_file(source() / "tv" / name, 10);
        return R"({"id": )" + std::to_string(id) + R"(, "seriesId": )" + std::to_string(series_id) +
               R"(, "seasonNumber": 1, "episodeNumber": 1, "hasFile": true, "episodeFile": {"path": "/srv/tv/)" + name +
               R"(", "size": 10}})";
    };
    // Ties the answer to the seriesId in the query, so the two shows get different lists from the
    // same path.
    const auto episodes_of = [this](int series_id, const std::string& list) {
        fake_.sonarr().answer("/api/v3/episode", list, 200, {{"seriesId", std::to_string(series_id)}});
    };
    fake_.sonarr().answer("/api/v3/series", "[" + series(5) + "," + series(6) + "]");
    episodes_of(5, "[" + episode(51, 5) + "," + episode(52, 5) + "]");
    episodes_of(6, "[" + episode(61, 6) + "]");
    write_file(drive() / "TV" / "Show 5" / "Season 01" / "e51.mkv", 10);
    write_file(drive() / "TV" / "Show 6" / "Season 01" / "e61.mkv", 10);
    const auto episode_asks = [this] {
        std::size_t count = 0;
        for (const auto& request : fake_.sonarr().requests()) count += request.path() == "/api/v3/episode";
        return count;
    };

    EXPECT_EQ(on_drive("/api/shows/on-drive"), R"({"series":[{"series_id":5,"episode_count":2,"on_drive":[51]},)"
                                               R"({"series_id":6,"episode_count":1,"on_drive":[61]}]})");
    // Two shows, one request for each.
    EXPECT_EQ(episode_asks(), 2u);
    // The drive is looked at afresh each time; Sonarr is not asked again for the same list.
    write_file(drive() / "TV" / "Show 5" / "Season 01" / "e52.mkv", 10);
    EXPECT_EQ(on_drive("/api/shows/on-drive"), R"({"series":[{"series_id":5,"episode_count":2,"on_drive":[51,52]},)"
                                               R"({"series_id":6,"episode_count":1,"on_drive":[61]}]})");
    EXPECT_EQ(episode_asks(), 2u);

    // A refreshed list is asked about anew.
    fake_.sonarr().answer("/api/v3/series", "[" + series(6) + "]");
    // Changing the fake answer is not enough, because the cached series list would still be used.
    // After the refresh one show is left and asked about again, which brings the count from 2 to
    // 3.
    http_get(app_.port(), "/api/shows?refresh=true");
    EXPECT_EQ(on_drive("/api/shows/on-drive"), R"({"series":[{"series_id":6,"episode_count":1,"on_drive":[61]}]})");
    EXPECT_EQ(episode_asks(), 3u);
}

TEST_F(OnDrive, AServerThatCannotBeReachedIsReportedAsTheCatalogueIs) {
    // A failing media server must give 502, because an empty list with status 200 would read as
    // nothing being on the drive.
    fake_.radarr().set_fault("/api/v3/movie", {.status = 500});
    EXPECT_EQ(http_get(app_.port(), "/api/movies/on-drive").result_int(), 502);
    fake_.sonarr().set_fault("/api/v3/episode", {.status = 500});
    EXPECT_EQ(http_get(app_.port(), "/api/shows/9/on-drive").result_int(), 502);
    EXPECT_EQ(http_get(app_.port(), "/api/shows/on-drive").result_int(), 502);
}

}  // namespace
