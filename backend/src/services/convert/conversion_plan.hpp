// What a file becomes at a quality: kept as it is, converted (to which size, in which container,
// with which streams, about how large), or refused with the reason; and the ffmpeg arguments that
// make it.
#pragma once
#include "core/config.hpp"
#include "services/convert/media_info.hpp"

#include <boost/describe.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace wayfold::convert {

enum class ConversionAction { convert, keep, refused };
BOOST_DESCRIBE_ENUM(ConversionAction, convert, keep, refused)

inline constexpr int AUDIO_KBPS = 160;

struct Rung {
    Quality quality;
    int height;
    int video_kbps;
};
// Best first.
inline constexpr Rung RUNGS[] = {
    {Quality::_1080p, 1080, 8000}, {Quality::_720p, 720, 4000}, {Quality::_480p, 480, 1500}};

// What the conversion may use, from the settings and the ffmpeg at hand.
struct ConvertChoices {
    std::string audio_language;
    bool tone_mapping = true;  // ffmpeg has the filters that bring PQ and HLG to SDR
};

struct ConversionPlan {
    ConversionAction action = ConversionAction::keep;
    Quality rung = Quality::original;  // for convert: the rung chosen (fat32 resolved)
    int height = 0;                    // the copy's
    int video_kbps = 0;
    bool mkv = false;  // image subtitles kept: Matroska, else MP4
    int video_index = 0;
    int audio_index = -1;        // the stream made the AAC track; -1: none
    std::vector<int> subtitles;  // the subtitle streams kept
    bool tone_map = false;
    double duration = 0;
    std::int64_t source_bytes = 0;
    std::int64_t estimated_bytes = 0;  // for convert: the copy's; otherwise the source's size
    std::string message;               // refused: why

    std::string_view extension() const { return mkv ? ".mkv" : ".mp4"; }
};

// What the queue check tells of an item at a quality other than "original".
struct ItemConversion {
    ConversionAction action = ConversionAction::keep;
    std::optional<Quality> quality;  // convert: the rung chosen
    std::optional<std::int64_t> height;
    std::int64_t estimated_bytes = 0;  // convert: the copy's; otherwise the source's size
    std::int64_t source_bytes = 0;
    std::optional<std::string> container;  // convert: "mp4" or "mkv"
    std::optional<std::string> message;    // refused: why
};
BOOST_DESCRIBE_STRUCT(ItemConversion, (), (action, quality, height, estimated_bytes, source_bytes, container, message))

ItemConversion conversion_record(const ConversionPlan& plan);

// The estimate for a rung: both bitrates over the duration, plus the container's share.
std::int64_t estimated_size(int video_kbps, double duration, bool mkv);

// `quality` is not original. A file at or under the rung (its height, its overall bitrate within
// 10 %, H.264 video, AAC or AC-3 audio) is kept, and so is one the rung would not make smaller.
ConversionPlan plan_conversion(const MediaInfo& info, std::int64_t source_size, Quality quality,
                               const ConvertChoices& choices);

// The H.264 encoder ffmpeg is told to use, and what it needs.
struct Encoder {
    std::string name = "libx264";  // h264_vaapi, h264_qsv, h264_nvenc, h264_amf
    std::string device;            // VA-API's render node
    bool hardware() const { return name != "libx264"; }
};

// Reads `source` as a local file only; writes `part` (a path on the drive) in the plan's container,
// its progress as key=value lines on stdout.
std::vector<std::string> ffmpeg_arguments(const ConversionPlan& plan, const std::string& source,
                                          const std::string& part, const Encoder& encoder, ConvertPreset preset);

// The extensions of the containers a conversion writes.
inline constexpr std::string_view CONTAINER_EXTENSIONS[] = {".mp4", ".mkv"};

// `path` (or a bare name) with its file's extension replaced by `extension`: a converted copy keeps
// the source's base name.
std::string with_extension(std::string_view path, std::string_view extension);

// The text a rung is named by in messages: "720p".
std::string_view rung_name(Quality quality);

}  // namespace wayfold::convert
