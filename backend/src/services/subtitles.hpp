// Subtitle files that travel with a video: those beside it sharing its base name, such as
// "Movie.srt", "Movie.en.srt" or "Movie.en.forced.srt" beside "Movie.mkv".
#pragma once
#include "shutdown.hpp"

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>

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
// `destination`. A folder that cannot be read has none.
std::vector<SubtitleFile> find_subtitles(const std::string& source, const std::string& destination);

// Whether the name ends in one of the subtitle extensions (".srt", ".ass", ...), in any case.
bool is_subtitle_file(std::string_view name);

// Whether `name` is a subtitle of the video whose base name (its name without extension) is
// `video_base`; on a match, `tail` receives the part after the base name (".en.forced.srt").
bool is_subtitle_of(const std::string& name, const std::string& video_base, std::string& tail);

// The bytes a batch copies for the subtitles of one video: all of them, or with `skip_existing`
// those not already at their destination with their source's size.
std::int64_t subtitle_bytes_needed(const std::string& source, const std::string& destination, bool skip_existing);

// Copies the subtitles of the video `source` beside `destination`, one after another, on `files`;
// the text of the first failure, or nullopt when all are there. With `verify`, each copy is read
// back and compared with its source.
boost::asio::awaitable<std::optional<std::string>> copy_subtitles(boost::asio::any_io_executor files,
                                                                 std::string source, std::string destination,
                                                                 bool skip_existing, bool verify,
                                                                 std::shared_ptr<Shutdown> shutdown);

}  // namespace wayfold::services
