// What Radarr and Sonarr tell of a file's streams (its "mediaInfo"): enough to plan a conversion
// before the file itself can be read.
#pragma once
#include "net/answer_object.hpp"
#include "net/json_projection.hpp"

#include <boost/describe.hpp>

#include <cstdint>
#include <optional>
#include <string>

namespace wayfold::services {

struct MediaSummary {
    double duration_seconds = 0;
    std::int64_t width = 0, height = 0;
    std::string video_codec;  // as the server names it: "x264", "h265", "AVC", ...
    std::int64_t video_bit_depth = 0;
    std::string dynamic_range;  // "HDR10", "HLG", "DV HDR10", ...; empty: SDR
    std::string audio_codec;    // "AAC", "AC3", "EAC3 Atmos", "DTS", ...
    double audio_channels = 0;
    std::int64_t size_bytes = 0;  // the file's
    bool operator==(const MediaSummary&) const = default;
};
BOOST_DESCRIBE_STRUCT(MediaSummary, (),
                      (duration_seconds, width, height, video_codec, video_bit_depth, dynamic_range, audio_codec,
                       audio_channels, size_bytes))

// The members of a file's "mediaInfo" that read_media_summary reads.
net::Shape media_info_shape();

// From the file object (movieFile, episodeFile) and its size; nullopt when it tells no run time or
// no picture size.
std::optional<MediaSummary> read_media_summary(const net::AnswerObject& file, std::int64_t size);

}  // namespace wayfold::services
