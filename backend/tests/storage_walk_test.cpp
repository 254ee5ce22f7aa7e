// Which names count as video files.
#include "services/storage_walk.hpp"

#include <gtest/gtest.h>

using wayfold::services::file_extension;
using wayfold::services::is_video_file;

TEST(StorageWalk, VideoFilesByExtensionInAnyCase) {
    struct Case {
        const char* name;
        const char* extension;
        bool video;
    };
    const Case cases[] = {
        {"a.mkv", ".mkv", true},          {"A.MKV", ".MKV", true},          {"b.Ts", ".Ts", true},
        {"c.mp4", ".mp4", true},          {"d.AvI", ".AvI", true},          {"e.m4v", ".m4v", true},
        {"f.MOV", ".MOV", true},          {"g.wmv", ".wmv", true},          {".hidden.mkv", ".mkv", true},
        {"x.part.mkv", ".mkv", true},     {".mkv", "", false},              {"..mkv", "", false},
        {"mkv", "", false},               {"film.mkv.part", ".part", false}, {"notes.txt", ".txt", false},
        {"poster.jpg", ".jpg", false},    {"film.", ".", false},            {"film.mkvv", ".mkvv", false},
        {"film.mts", ".mts", false},      {"", "", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(file_extension(c.name), c.extension) << c.name;
        EXPECT_EQ(is_video_file(c.name), c.video) << c.name;
    }
}
