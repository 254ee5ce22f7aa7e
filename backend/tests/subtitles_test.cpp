// Subtitles beside a video: which files match, and how the check and the copy carry them.
#include "services/subtitles.hpp"

#include "temp_dir.hpp"
#include "test_server.hpp"

#include <boost/json.hpp>
#include <gtest/gtest.h>

#include <fstream>

namespace bj = boost::json;
namespace fs = std::filesystem;

namespace {

// A name matches when it starts with the video's base name, in the same case, goes on with a dot
// and ends in a subtitle extension, whose own case does not matter. The tail is all that follows
// the base name, so "Movie.pt-BR.SDH.ASS" gives ".pt-BR.SDH.ASS" with its case kept. "Movie2.srt"
// and "Movie srt" share the prefix but lack the dot after it.
TEST(Subtitles, MatchTheVideosBaseNameWithTags) {
    struct Case {
        const char* name;
        const char* tail;  // nullptr: not a subtitle of "Movie"
    };
    const std::vector<Case> cases{
        {"Movie.srt", ".srt"},
        {"Movie.en.srt", ".en.srt"},
        {"Movie.en.forced.srt", ".en.forced.srt"},
        {"Movie.pt-BR.SDH.ASS", ".pt-BR.SDH.ASS"},
        {"Movie.ssa", ".ssa"},
        {"Movie.sub", ".sub"},
        {"Movie.idx", ".idx"},
        {"Movie.de.vtt", ".de.vtt"},
        {"Movie.nfo", nullptr},
        {"Movie.mkv", nullptr},
        {"Movie2.srt", nullptr},
        {"movie.srt", nullptr},
        {"Movie srt", nullptr},
        {"Movie.", nullptr},
        {".srt", nullptr},
    };
    for (const auto& c : cases) {
        std::string tail;
        const bool matched = wayfold::services::is_subtitle_of(c.name, "Movie", tail);
        EXPECT_EQ(matched, c.tail != nullptr) << c.name;
        // The tail is compared only on a match; for a refused name the test claims nothing about
        // what it holds.
        if (c.tail) {
            EXPECT_EQ(tail, c.tail) << c.name;
        }
    }
}

// The tail found beside the source is put after the destination's stem: "Heat.1995.en.srt" leaves
// ".en.srt", which makes "Heat.en.srt".
TEST(Subtitles, FoundBesideTheSourceAndNamedAfterTheDestination) {
    TempDir dir;
    const fs::path src = dir.path() / "src";
    write_file(src / "Heat.1995.mkv", "video");
    write_file(src / "Heat.1995.en.srt", "english");
    write_file(src / "Heat.1995.en.forced.srt", "forced");
    write_file(src / "Heat.1995.nfo", "info");
    write_file(src / "Other.srt", "other");
    // A folder whose name would match; it must not be listed, so the count below stays at two.
    fs::create_directories(src / "Heat.1995.folder.srt");
    const auto found =
        wayfold::services::find_subtitles((src / "Heat.1995.mkv").string(), "/drive/Heat (1995)/Heat.mkv");
    // Stops the test here on a wrong count, as the lines below index into the result. They also
    // fix its order: "Heat.en.forced.srt" comes before "Heat.en.srt", whatever order the folder
    // was read in.
    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(found[0].source, (src / "Heat.1995.en.forced.srt").string());
    EXPECT_EQ(found[0].destination, "/drive/Heat (1995)/Heat.en.forced.srt");
    EXPECT_EQ(found[0].size, 6);
    EXPECT_EQ(found[1].destination, "/drive/Heat (1995)/Heat.en.srt");
    // A source folder that does not exist gives an empty list, not an exception.
    EXPECT_TRUE(wayfold::services::find_subtitles((dir.path() / "gone" / "x.mkv").string(), "/d/x.mkv").empty());
}

// Radarr names subtitles after the movie's folder as often as after its file: such a name is taken
// when the folder holds that one video, and the video's own name wins where both would land on one
// destination name.
TEST(Subtitles, NamedAfterTheFolderOfItsOnlyVideo) {
    TempDir dir;
    const fs::path lone = dir.path() / "Metropolis (1927)";
    write_file(lone / "Metropolis (1927) Bluray-2160p.mkv", "video");
    write_file(lone / "Metropolis (1927).en.srt", "en folder");
    // This file and the next both map to "Metropolis.de.srt"; the one named after the video is
    // expected, and this one is left out.
    write_file(lone / "Metropolis (1927).de.srt", "de folder");
    write_file(lone / "Metropolis (1927) Bluray-2160p.de.srt", "de own");
    write_file(lone / "Metropolis (1927).nfo", "info");
    // Two videos share this folder, so "Extras.en.srt" fits the folder's name but cannot be given
    // to either of them.
    const fs::path shared = dir.path() / "Extras";
    write_file(shared / "Film.mkv", "video");
    write_file(shared / "Trailer.mkv", "trailer");
    write_file(shared / "Extras.en.srt", "whose?");
    struct Case {
        fs::path source;
        std::vector<std::pair<std::string, std::string>> found;  // source name, destination
    };
    const Case cases[] = {
        {lone / "Metropolis (1927) Bluray-2160p.mkv",
         {{"Metropolis (1927) Bluray-2160p.de.srt", "/d/M/Metropolis.de.srt"},
          {"Metropolis (1927).en.srt", "/d/M/Metropolis.en.srt"}}},
        {shared / "Film.mkv", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source.string());
        std::vector<std::pair<std::string, std::string>> found;
        // Sources are cut to their file names to keep the expected values short; comparing whole
        // vectors checks count and order as well.
        for (const auto& subtitle : wayfold::services::find_subtitles(c.source.string(), "/d/M/Metropolis.mkv"))
            found.emplace_back(fs::path(subtitle.source).filename().string(), subtitle.destination);
        EXPECT_EQ(found, c.found);
    }
}

class SubtitleQueueTest : public ::testing::Test {
protected:
    // Declared first because the members below are initialized from its path. Destruction runs in
    // reverse, so the server has stopped before the folder is removed.
    TempDir dir;
    TestServer server{context_for(dir.path() / "config.json")};
    fs::path src = dir.path() / "src";
    fs::path drive = dir.path() / "drive";

    // One request body serves both the check and the start: a single item that lands at "Heat
    // (1995)/Heat.mkv" under the drive folder.
    std::string body(bool copy_subtitles, bool skip_existing = true) {
        bj::object item{{"id", "movie-1"},
                        {"label", "Heat"},
                        {"src_path", (src / "Heat.1995.mkv").string()},
                        {"dest_dir", drive.string()},
                        {"relative_path", "Heat (1995)/Heat.mkv"}};
        return bj::serialize(bj::object{
            {"items", bj::array{item}}, {"copy_subtitles", copy_subtitles}, {"skip_existing", skip_existing}});
    }
};

// The sizes 100, 10 and 7 differ so that each total shows which files were counted.
TEST_F(SubtitleQueueTest, CheckCountsSubtitlesOnlyWhenAsked) {
    write_file(src / "Heat.1995.mkv", std::string(100, 'v'));
    write_file(src / "Heat.1995.en.srt", std::string(10, 's'));
    write_file(src / "Heat.1995.fr.srt", std::string(7, 's'));
    write_file(drive / "Heat (1995)" / "Heat.fr.srt", std::string(7, 's'));
    auto needed = [&](const std::string& request) {
        const auto response = http_post(server.port(), "/api/queue/check", request);
        return bj::parse(response.body()).at("needed_bytes").as_int64();
    };
    EXPECT_EQ(needed(body(false)), 100);
    // 100 for the video and 10 for the English subtitle.
    EXPECT_EQ(needed(body(true)), 110);  // the French one is already there
    // With skipping off, the French one counts again: 100 + 10 + 7.
    EXPECT_EQ(needed(body(true, false)), 117);
    // Both go along, the one already there too: the count says what travels with the video.
    const auto check = bj::parse(http_post(server.port(), "/api/queue/check", body(true)).body());
    // The extra parentheses keep the macro from splitting its argument at the comma inside the
    // braces.
    EXPECT_EQ(check.at("subtitle_count"), (bj::object{{"movie-1", 2}}));
    EXPECT_EQ(check.at("item_bytes"), (bj::object{{"movie-1", 110}}));
}

TEST_F(SubtitleQueueTest, CopyPutsSubtitlesBesideTheDestination) {
    write_file(src / "Heat.1995.mkv", "video");
    write_file(src / "Heat.1995.en.srt", "english");
    write_file(src / "Heat.1995.en.forced.srt", "forced");

    // The call returns once the whole event stream has been read, so the disk is looked at after
    // the stream has ended. This first run leaves the video in place for the second one to skip.
    auto response = http_post(server.port(), "/api/queue/start", body(false));
    // The event is searched for as literal text, so the space after the colon matters.
    EXPECT_NE(response.body().find(R"("type": "done")"), std::string::npos);
    EXPECT_FALSE(fs::exists(drive / "Heat (1995)" / "Heat.en.srt"));

    response = http_post(server.port(), "/api/queue/start", body(true));
    // Skipped video, subtitles still brought over.
    EXPECT_NE(response.body().find(R"("type": "skipped")"), std::string::npos) << response.body();
    EXPECT_EQ(read_file(drive / "Heat (1995)" / "Heat.en.srt"), "english");
    EXPECT_EQ(read_file(drive / "Heat (1995)" / "Heat.en.forced.srt"), "forced");
}

// A subtitle's failure is reported as an error under its video's id, yet the video copied with it
// stays in place.
TEST_F(SubtitleQueueTest, ASubtitleThatCannotBeWrittenFailsItsItem) {
    write_file(src / "Heat.1995.mkv", "video");
    write_file(src / "Heat.1995.en.srt", "english");
    fs::create_directories(drive / "Heat (1995)" / "Heat.en.srt");  // a folder where the file goes
    const auto response = http_post(server.port(), "/api/queue/start", body(true));
    // The text stops after "Subtitle " so that the rest of the message, which may vary by system,
    // is not pinned.
    EXPECT_NE(response.body().find(R"("type": "error", "id": "movie-1", "message": "Subtitle )"), std::string::npos)
        << response.body();
    EXPECT_EQ(read_file(drive / "Heat (1995)" / "Heat.mkv"), "video");
}

}  // namespace
