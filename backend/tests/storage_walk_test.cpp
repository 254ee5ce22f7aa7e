// Which names count as video files, and where a walk stops.
#include "services/storage_walk.hpp"

#include "log_capture.hpp"
#include "services/storage_listing.hpp"
#include "temp_dir.hpp"

#include <gtest/gtest.h>

#include <fstream>

using namespace wayfold::services;
namespace fs = std::filesystem;

TEST(StorageWalk, VideoFilesByExtensionInAnyCase) {
    struct Case {
        const char* name;
        const char* extension;
        bool video;
    };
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
    const Case cases[] = {
        {120, WalkEnd::complete, 100, 100},  // exactly the whole tree
        {119, WalkEnd::too_large, 100, 99},  // one entry short: the last folder is cut
        {25, WalkEnd::too_large, 14, 13},    // the top folder, one show folder, 4 entries of the next
        {0, WalkEnd::too_large, 0, 0},
    };
    for (const Case& c : cases) {
        LogCapture log;
        WalkEnd end{};
        const std::size_t files = walked(dir.path(), {.max_entries = c.max_entries}, end);
        EXPECT_EQ(end, c.end) << c.max_entries;
        EXPECT_LE(files, c.most_files) << c.max_entries;
        EXPECT_GE(files, c.fewest_files) << c.max_entries;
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
    const std::size_t files = walked(dir.path(), {.stop = [&] { return ++asked > 3; }}, end);
    EXPECT_EQ(end, WalkEnd::stopped);
    EXPECT_EQ(files, 20u) << "the top folder and two show folders";

    const ScanRecord scan = scan_folder(dir.path().string(), {.stop = [] { return true; }});
    EXPECT_EQ(scan.fileCount, 0);
    EXPECT_EQ(scan.path, dir.path().string());
}
