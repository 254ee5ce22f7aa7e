// What ffprobe tells of a video file: the facts a conversion is planned from.
#pragma once
#include "services/media_summary.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace wayfold::convert {

struct AudioStream {
    int index = 0;  // in the file, as ffmpeg's -map names it
    std::string codec;
    int channels = 0;
    std::string language;  // as tagged ("eng"); empty: none
    bool is_default = false;
};

struct SubtitleStream {
    int index = 0;
    std::string codec;
    bool image = false;  // PGS, VobSub, DVB: pictures, which only MKV of our containers carries
};

struct MediaInfo {
    double duration = 0;        // seconds
    std::int64_t bit_rate = 0;  // overall, bits per second
    std::string format;         // the demuxer's names ("matroska,webm")
    int video_index = -1;       // the first video stream; -1: none
    int video_streams = 0;      // cover pictures left out
    std::string video_codec;
    int width = 0, height = 0;
    std::string pixel_format;
    std::string color_transfer;  // "smpte2084" (PQ), "arib-std-b67" (HLG), ...
    std::vector<AudioStream> audio;
    std::vector<SubtitleStream> subtitles;

    bool hdr() const { return color_transfer == "smpte2084" || color_transfer == "arib-std-b67"; }
    bool has_video() const { return video_index >= 0; }
};

// The record of ffprobe's JSON answer (-show_entries as probe_arguments asks); nullopt, with the
// reason in `why`, when it holds no duration or is not such an answer. `size` is the file's, for the
// overall bitrate when the container tells none.
std::optional<MediaInfo> parse_probe(std::string_view json, std::int64_t size, std::string& why);

// The facts a media server's summary gives: one video and one audio stream, no subtitles known.
MediaInfo media_from_summary(const services::MediaSummary& summary);

// ffprobe's arguments for a local file: only the file protocol, only the demuxers of single-file
// containers (a playlist or a concat list named .mkv could send it to a URL or another file).
std::vector<std::string> probe_arguments(const std::string& path);

// The demuxers that may read a source, for ffprobe and ffmpeg alike.
inline constexpr std::string_view SOURCE_FORMATS = "matroska,mov,mp4,avi,mpegts,mpeg,asf,flv,ogg";

// "file:" and the path: a name such as "http:x" or "concat:a|b" is then never read as a protocol.
std::string file_url(const std::string& path);

}  // namespace wayfold::convert
