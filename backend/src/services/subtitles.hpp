// Subtitle files that travel with a video: those beside it sharing its base name, such as
// "Movie.srt", "Movie.en.srt" or "Movie.en.forced.srt" beside "Movie.mkv", and those named after
// its folder ("Movie (1999).en.srt" in "Movie (1999)/") when that folder holds no other video.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace wayfold::services {

struct SubtitleFile {
    std::string source;       // full path beside the source video
    std::string destination;  // beside the destination video, its base name swapped for the video's
    std::int64_t size = 0;
};

// The subtitles of the video `source`, in name order, each with the path it takes beside
// `destination`. A folder that cannot be read has none. Where a folder-named subtitle and one of
// the video's own would take the same destination name, the video's own goes.
std::vector<SubtitleFile> find_subtitles(const std::string& source, const std::string& destination);

// Whether the name ends in one of the subtitle extensions (".srt", ".ass", ...), in any case.
bool is_subtitle_file(std::string_view name);

// Whether `name` is a subtitle of the video whose base name (its name without extension) is
// `video_base`; on a match, `tail` receives the part after the base name (".en.forced.srt").
bool is_subtitle_of(const std::string& name, const std::string& video_base, std::string& tail);

struct SubtitlesNeeded {
    std::int64_t count = 0;  // the subtitles that go along
    std::int64_t bytes = 0;  // what they write
};

// What one video's subtitles (find_subtitles) write: all of them, or with `skip_existing` those
// not already at their destination with their source's size.
SubtitlesNeeded subtitles_needed(const std::vector<SubtitleFile>& subtitles, bool skip_existing);

}  // namespace wayfold::services
