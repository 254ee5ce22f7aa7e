/*
 * Turns the "mediaInfo" object of a file's JSON answer into a MediaSummary. Run time and
 * resolution are required, and a missing or malformed one gives nullopt; the other facts fall back
 * to an empty string or 0. media_info_shape lists the same members that read_media_summary reads,
 * so a change to one needs the same change in the other.
 */
#include "services/media_summary.hpp"

#include <charconv>
#include <string_view>

namespace wayfold::services {

namespace {

// "1:54:02" or "43:05"; nullopt for anything else.
std::optional<double> run_time_seconds(std::string_view text) {
    double seconds = 0;
    int parts = 0;
    // Each part shifts the sum up by a factor of 60: "1:54:02" goes 1, then 114, then 6842
    // seconds.
    while (!text.empty()) {
        const auto colon = text.find(':');
        const std::string_view part = text.substr(0, colon);
        int value = 0;
        const auto [end, error] = std::from_chars(part.data(), part.data() + part.size(), value);
        // from_chars stops at the first character it can't use and accepts a minus sign, so both
        // the end and the sign are checked: "43:05.5" and "-1:30" are refused.
        if (error != std::errc() || end != part.data() + part.size() || part.empty() || value < 0) return std::nullopt;
        seconds = seconds * 60 + value;
        ++parts;
        text = colon == std::string_view::npos ? std::string_view() : text.substr(colon + 1);
    }
    if (parts < 2 || parts > 3 || seconds <= 0) return std::nullopt;
    return seconds;
}

// Read leniently: these facts only inform an estimate, and a server that words one oddly must not
// cost the file its place in the list.
double number_of(const net::AnswerObject& object, std::string_view key) {
    const auto value = object.present(key);
    if (!value) return 0;
    switch (value->kind()) {
        case net::KeptValue::Kind::real: return value->get_double();
        case net::KeptValue::Kind::int64: return static_cast<double>(value->get_int64());
        case net::KeptValue::Kind::uint64: return static_cast<double>(value->get_uint64());
        // A number sent as a string, such as "10", also reads as 0.
        default: return 0;
    }
}

std::string text_of(const net::AnswerObject& object, std::string_view key) {
    const auto value = object.present(key);
    return value && value->is_string() ? std::string(value->get_string()) : std::string();
}

}  // namespace

net::Shape media_info_shape() {
    return net::Shape{{"runTime", {}},
                      {"resolution", {}},
                      {"videoCodec", {}},
                      {"videoBitDepth", {}},
                      {"videoDynamicRangeType", {}},
                      {"audioCodec", {}},
                      {"audioChannels", {}}};
}

std::optional<MediaSummary> read_media_summary(const net::AnswerObject& file, std::int64_t size) {
    const auto member = file.present("mediaInfo");
    if (!member || !member->is_object()) return std::nullopt;
    // The is_object check above is what lets `info` be dereferenced below without a test.
    const auto info = file.object_or_none("mediaInfo");
    const auto duration = run_time_seconds(text_of(*info, "runTime"));
    const std::string resolution = text_of(*info, "resolution");
    const auto x = resolution.find('x');
    // Must come before the substr calls: npos + 1 wraps to 0, and the whole text would be read as
    // the height.
    if (!duration || x == std::string::npos) return std::nullopt;
    MediaSummary summary;
    summary.duration_seconds = *duration;
    const auto read_int = [](std::string_view text, std::int64_t& out) {
        const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), out);
        // The whole text must be one positive number: "1920x1080" passes, "1920x1080p" does not.
        return error == std::errc() && end == text.data() + text.size() && out > 0;
    };
    if (!read_int(std::string_view(resolution).substr(0, x), summary.width) ||
        !read_int(std::string_view(resolution).substr(x + 1), summary.height))
        return std::nullopt;
    summary.video_codec = text_of(*info, "videoCodec");
    summary.video_bit_depth = static_cast<std::int64_t>(number_of(*info, "videoBitDepth"));
    summary.dynamic_range = text_of(*info, "videoDynamicRangeType");
    summary.audio_codec = text_of(*info, "audioCodec");
    summary.audio_channels = number_of(*info, "audioChannels");
    summary.size_bytes = size;
    return summary;
}

}  // namespace wayfold::services
