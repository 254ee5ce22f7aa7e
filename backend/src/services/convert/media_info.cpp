/*
 * Builds a MediaInfo from either ffprobe's JSON or a media server's summary, so that later code
 * can treat both alike. For a file, probe_arguments sets what ffprobe prints and parse_probe reads
 * it back; the two must change together, since a field that was not asked for reads as empty or 0.
 * Reading is lenient about single fields and refuses only an unreadable answer or one without a
 * duration. The summary route translates the server's words into ffprobe's, which is what checks
 * such as hdr() compare with.
 */
#include "services/convert/media_info.hpp"

#include "core/text.hpp"

#include <boost/json.hpp>

#include <array>
#include <cmath>
#include <cstdlib>

namespace wayfold::convert {

namespace bj = boost::json;

namespace {

// A missing key and a value that is not text both give an empty string, so callers cannot tell
// them from an empty value.
std::string text_of(const bj::object& object, std::string_view key) {
    if (const auto* value = object.if_contains(key))
        if (const auto* text = value->if_string()) return std::string(*text);
    return {};
}

// ffprobe writes most numbers as text ("5.000000", "448000"); some as numbers.
double number_of(const bj::object& object, std::string_view key) {
    const auto* value = object.if_contains(key);
    if (!value) return 0;
    if (value->is_number()) return value->to_number<double>();
    if (const auto* text = value->if_string()) {
        const std::string copy(*text);
        char* end = nullptr;
        const double n = std::strtod(copy.c_str(), &end);
        // strtod leaves `end` at the start when it reads no number, so "N/A" gives 0. Infinity and
        // NaN are dropped too, because callers cast the result to integers.
        return end != copy.c_str() && std::isfinite(n) ? n : 0;
    }
    return 0;
}

// Whole names are compared, so a codec not in this list counts as a text subtitle.
bool is_image_subtitle(std::string_view codec) {
    static constexpr std::array image{std::string_view("hdmv_pgs_subtitle"), std::string_view("dvd_subtitle"),
                                      std::string_view("dvb_subtitle"), std::string_view("xsub")};
    for (const auto name : image)
        if (codec == name) return true;
    return false;
}

}  // namespace

std::optional<MediaInfo> parse_probe(std::string_view json, std::int64_t size, std::string& why) {
    boost::system::error_code ec;
    const bj::value root = bj::parse(json, ec);
    const bj::object* top = root.if_object();
    if (ec || !top) {
        why = "ffprobe gave no answer that could be read";
        return std::nullopt;
    }
    MediaInfo info;
    if (const auto* format = top->if_contains("format"); format && format->is_object()) {
        const bj::object& f = format->get_object();
        info.duration = number_of(f, "duration");
        info.bit_rate = static_cast<std::int64_t>(number_of(f, "bit_rate"));
        info.format = text_of(f, "format_name");
    }
    if (const auto* streams = top->if_contains("streams"); streams && streams->is_array()) {
        for (const bj::value& value : streams->get_array()) {
            const bj::object* s = value.if_object();
            if (!s) continue;
            const std::string type = text_of(*s, "codec_type");
            // ffprobe numbers all streams together. Cover art skipped at index 1 therefore leaves
            // an audio stream after it at 2, the number -map needs.
            const int index = static_cast<int>(number_of(*s, "index"));
            const std::string codec = text_of(*s, "codec_name");
            const bj::value* disposition = s->if_contains("disposition");
            // Dispositions come as 0 or 1; a missing object or key counts as not set.
            const auto flag = [&](std::string_view key) {
                return disposition && disposition->is_object() && number_of(disposition->get_object(), key) != 0;
            };
            // Cover art is a video stream of one picture: not the film.
            if (type == "video" && flag("attached_pic")) continue;
            std::string language;
            if (const auto* tags = s->if_contains("tags"); tags && tags->is_object())
                language = text_of(tags->get_object(), "language");
            // The count goes up for every video stream that gets here, but only the first fills
            // the fields. A second one fails this test and matches no later branch. The type must
            // be tested first, or audio streams would be counted as well.
            if (type == "video" && ++info.video_streams == 1) {
                info.video_index = index;
                info.video_codec = codec;
                info.width = static_cast<int>(number_of(*s, "width"));
                info.height = static_cast<int>(number_of(*s, "height"));
                info.pixel_format = text_of(*s, "pix_fmt");
                info.color_transfer = text_of(*s, "color_transfer");
            } else if (type == "audio") {
                info.audio.push_back(
                    {index, codec, static_cast<int>(number_of(*s, "channels")), std::move(language), flag("default")});
            } else if (type == "subtitle") {
                info.subtitles.push_back({index, codec, is_image_subtitle(codec)});
            }
        }
    }
    // Zero, also the result of a missing or unreadable duration, is refused here, which protects
    // the division below.
    if (!(info.duration > 0)) {
        why = "ffprobe found no duration in it";
        return std::nullopt;
    }
    // 1,000,000,000 bytes over 4000 s give 2,000,000 bits per second. The container's own figure
    // wins when it is positive; with neither, the rate stays unknown at 0.
    if (info.bit_rate <= 0 && size > 0) info.bit_rate = static_cast<std::int64_t>(size * 8 / info.duration);
    return info;
}

namespace {

// The servers' names ("x265", "AVC", "EAC3 Atmos", "DTS-HD MA") as ffprobe's.
std::string codec_name(std::string_view server_name) {
    // Aliases must match whole, the rest by their beginning: "dts-hd ma" becomes "dts", and "eac3
    // atmos" cannot be taken for "ac3". Unknown names pass through in lower case.
    const std::string name = text::ascii_lower(server_name);
    if (name == "x264" || name == "h264" || name == "avc") return "h264";
    if (name == "x265" || name == "h265" || name == "hevc") return "hevc";
    for (const char* known : {"eac3", "ac3", "aac", "dts", "truehd", "flac", "opus", "mp3"})
        if (name.starts_with(known)) return known;
    return name;
}

}  // namespace

// The stream indexes 0 and 1 are assumed, not read from the file. Unlike parse_probe this never
// refuses: without a duration the bitrate stays 0 and the caller gets the record all the same.
MediaInfo media_from_summary(const services::MediaSummary& summary) {
    MediaInfo info;
    info.duration = summary.duration_seconds;
    if (summary.duration_seconds > 0)
        info.bit_rate =
            static_cast<std::int64_t>(static_cast<double>(summary.size_bytes) * 8 / summary.duration_seconds);
    info.video_index = 0;
    info.video_streams = 1;
    info.video_codec = codec_name(summary.video_codec);
    info.width = static_cast<int>(summary.width);
    info.height = static_cast<int>(summary.height);
    // The summary gives only a bit depth, so 4:2:0 is assumed, and 10 and 12 bits give the same
    // format.
    info.pixel_format = summary.video_bit_depth > 8 ? "yuv420p10le" : "yuv420p";
    // HLG is looked for first because any other text counts as PQ: "HDR10" becomes "smpte2084".
    // Only an empty range leaves the transfer unset, which hdr() reads as SDR.
    const std::string range = text::ascii_lower(summary.dynamic_range);
    if (range.find("hlg") != std::string::npos)
        info.color_transfer = "arib-std-b67";
    else if (!range.empty())
        info.color_transfer = "smpte2084";
    if (!summary.audio_codec.empty())
        info.audio.push_back(
            {1, codec_name(summary.audio_codec), static_cast<int>(summary.audio_channels + 0.5), {}, true});
    return info;
}

std::string file_url(const std::string& path) { return "file:" + path; }

std::vector<std::string> probe_arguments(const std::string& path) {
    // The "error" level keeps notices out of the error output, whose first line probe_file shows
    // to the user.
    return {"-v",
            "error",
            "-protocol_whitelist",
            "file",
            "-format_whitelist",
            std::string(SOURCE_FORMATS),
            "-show_entries",
            "format=duration,bit_rate,format_name:stream=index,codec_type,codec_name,width,height,pix_fmt,"
            "color_transfer,channels:stream_disposition=default,attached_pic:stream_tags=language",
            "-of",
            "json",
            file_url(path)};
}

}  // namespace wayfold::convert
