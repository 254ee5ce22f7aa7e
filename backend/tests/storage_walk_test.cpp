// Which names count as video files, and where a walk stops.
#include "services/storage_walk.hpp"

#include "core/json/records.hpp"
#include "core/json/writer.hpp"
#include "core/platform/paths.hpp"
#include "log_capture.hpp"
#include "posix_only.hpp"
#include "services/storage_listing.hpp"
#include "temp_dir.hpp"

#include <boost/json.hpp>
#include <gtest/gtest.h>

#include <fstream>

using namespace wayfold::services;
namespace fs = std::filesystem;

// Checks which names pass as video files, how a walk ends, and what text a scan produces. The two
// tests of early ends share the tree from ten_by_ten and count files through walked, which also
// hands back the WalkEnd; one limits the entries, the other answers a stop callback. The last test
// closes a circle: it scans a folder, decodes the text to a record, writes that record again and
// expects the same bytes.
TEST(StorageWalk, VideoFilesByExtensionInAnyCase) {
    struct Case {
        const char* name;
        const char* extension;
        bool video;
    };
    // The last dot decides, so "x.part.mkv" is a video and "film.mkv.part" is not. Leading dots
    // start no extension: ".mkv" and "..mkv" have an empty one, while ".hidden.mkv" still has
    // ".mkv". A closing dot is an extension of its own, ".". The extension comes back in the case
    // it was written in, and only the video check ignores case.
    const Case cases[] = {
        {"a.mkv", ".mkv", true},
        {"A.MKV", ".MKV", true},
        {"b.Ts", ".Ts", true},
        {"c.mp4", ".mp4", true},
        {"d.AvI", ".AvI", true},
        {"e.m4v", ".m4v", true},
        {"f.MOV", ".MOV", true},
        {"g.wmv", ".wmv", true},
        {".hidden.mkv", ".mkv", true},
        {"x.part.mkv", ".mkv", true},
        {".mkv", "", false},
        {"..mkv", "", false},
        {"mkv", "", false},
        {"film.mkv.part", ".part", false},
        {"notes.txt", ".txt", false},
        {"poster.jpg", ".jpg", false},
        {"film.", ".", false},
        {"film.mkvv", ".mkvv", false},
        {"film.mts", ".mts", false},
        {"", "", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(file_extension(c.name), c.extension) << c.name;
        EXPECT_EQ(is_video_file(c.name), c.video) << c.name;
    }
}

namespace {

// Ten folders of ten video files each, plus one text file a folder: 120 entries in all.
void ten_by_ten(const fs::path& root) {
    for (int folder = 0; folder < 10; ++folder) {
        const fs::path dir = root / ("Show " + std::to_string(folder));
        fs::create_directories(dir);
        for (int file = 0; file < 10; ++file) std::ofstream(dir / ("e" + std::to_string(file) + ".mkv")) << "x";
        std::ofstream(dir / "notes.txt") << "x";
    }
}

// Returns how many files the callback was given, which for a walk cut short is the number reported
// before the cut.
std::size_t walked(const fs::path& root, const WalkLimits& limits, WalkEnd& end) {
    std::size_t files = 0;
    end = walk_video_files(
        root.string(), NameOrder::listed, [&](const FoundFile&) { ++files; }, limits);
    return files;
}

}  // namespace

TEST(StorageWalk, ALargeTreeIsCutShortAfterItsEntryBudgetAndSaysSo) {
    TempDir dir;
    ten_by_ten(dir.path());
    struct Case {
        std::size_t max_entries;
        WalkEnd end;
        std::size_t most_files;
        std::size_t fewest_files;
    };
    // A folder's entries come in no fixed order, so a cut walk gets a range. With 119 the entry
    // left out is either a text file (100 videos) or a video (99). With 25, the top folder takes
    // 10 and the first show folder 11, leaving 4: four videos, or three and the text file, on top
    // of the first ten.
    const Case cases[] = {
        {120, WalkEnd::complete, 100, 100},  // exactly the whole tree
        {119, WalkEnd::too_large, 100, 99},  // one entry short: the last folder is cut
        {25, WalkEnd::too_large, 14, 13},    // the top folder, one show folder, 4 entries of the next
        {0, WalkEnd::too_large, 0, 0},
    };
    for (const Case& c : cases) {
        // A new capture for each case keeps the warning of one walk out of the lines compared for
        // the next.
        LogCapture log;
        WalkEnd end{};
        const std::size_t files = walked(dir.path(), {.max_entries = c.max_entries}, end);
        EXPECT_EQ(end, c.end) << c.max_entries;
        EXPECT_LE(files, c.most_files) << c.max_entries;
        EXPECT_GE(files, c.fewest_files) << c.max_entries;
        // The whole log is compared, so a complete walk must stay silent and a cut one must warn
        // exactly once, naming the root and the budget.
        const std::vector<std::string> expected =
            c.end == WalkEnd::complete
                ? std::vector<std::string>{}
                : std::vector<std::string>{"warning|Listing of '" + dir.path().string() + "' stopped after " +
                                           std::to_string(c.max_entries) + " entries: the folder tree is too large"};
        EXPECT_EQ(log.lines(), expected) << c.max_entries;
    }
}

TEST(StorageWalk, AWalkStopsWhenAskedBeforeTheNextFolder) {
    TempDir dir;
    ten_by_ten(dir.path());
    int asked = 0;
    WalkEnd end{};
    // The callback says no three times and yes on the fourth call. The top folder holds no videos
    // itself, so the two show folders walked before the stop give 2 x 10 = 20.
    const std::size_t files = walked(dir.path(), {.stop = [&] { return ++asked > 3; }}, end);
    EXPECT_EQ(end, WalkEnd::stopped);
    EXPECT_EQ(files, 20u) << "the top folder and two show folders";

    // Stopping at the first question still has to leave text that parses and decodes, with the
    // path filled in and no files.
    const auto scan = wayfold::json::decode<ScanRecord>(
        boost::json::parse(scan_folder(dir.path().string(), {.stop = [] { return true; }})));
    EXPECT_EQ(scan.fileCount, 0);
    EXPECT_EQ(scan.path, dir.path().string());
}

// The scan is written while walking: its text is the one the record writer gives the same record,
// for awkward names at every depth and a path given with or without a closing separator.
TEST(StorageWalk, TheScanTextIsItsRecordsText) {
    SKIP_ON_WINDOWS("names that Windows refuses");
    TempDir dir;
    const std::string awkward[] = {"quote\".mkv",          "back\\slash.mkv", "tab\tnew\nline\r\b\f.mkv",
                                   "bell\x01\x1f\x7f.mkv", "東京 🎬.mkv",      "broken\xff\xc3.mkv"};
    // "." is the top folder itself, so the names lie at three depths: 6 names x 3 folders = 18
    // videos, with the text files left out.
    for (const fs::path& folder : {fs::path("."), fs::path("Show \"1\""), fs::path("Show \"1\"") / "Séason\\1"}) {
        fs::create_directories(dir.path() / folder);
        // Each file contains its own name, so its size must equal the length of that name in
        // bytes; the size check below relies on this.
        for (const std::string& name : awkward) std::ofstream(dir.path() / folder / name) << name;
        std::ofstream(dir.path() / folder / "notes.txt") << "x";
    }
    boost::json::parse_options bytes_as_they_are;
    // The parser refuses invalid UTF-8 by default, and the name with \xff\xc3 reaches the text as
    // raw bytes.
    bytes_as_they_are.allow_invalid_utf8 = true;
    for (const std::string& root : {dir.path().string(), dir.path().string() + "/"}) {
        SCOPED_TRACE(root);
        const std::string text = scan_folder(root);
        const auto scan = wayfold::json::decode<ScanRecord>(boost::json::parse(text, {}, bytes_as_they_are));
        // Comparing text with text also covers the order of the fields and the escaping, which a
        // comparison of decoded values would miss.
        EXPECT_EQ(wayfold::json::write(scan), text);
        EXPECT_EQ(scan.fileCount, 18);
        EXPECT_EQ(scan.files.size(), 18u);
        std::int64_t total = 0;
        for (const ScannedFile& file : scan.files) {
            // Holds for both spellings of the root, so a closing "/" must not end up doubled in
            // the paths.
            EXPECT_EQ(file.path, wayfold::platform::join_path(root, file.relativePath));
            EXPECT_TRUE(file.relativePath.ends_with(file.name)) << file.relativePath;
            EXPECT_EQ(file.sizeBytes, static_cast<std::int64_t>(file.name.size()));
            total += file.sizeBytes;
        }
        EXPECT_EQ(scan.totalBytes, total);
    }
}
