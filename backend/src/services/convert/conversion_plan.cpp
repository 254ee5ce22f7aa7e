/*
 * Decides whether a video is kept, converted or refused, and writes the ffmpeg command line for a
 * conversion. plan_conversion picks the audio track and a rung, estimates the size, and fills a
 * ConversionPlan; conversion_record reduces that plan to what is reported, and ffmpeg_arguments
 * turns it into arguments. The code here runs nothing and keeps no state, so the same inputs give
 * the same plan. ffmpeg_arguments does not look at the action: it expects a plan whose action is
 * convert, since only then are height and bitrate set.
 */
#include "services/convert/conversion_plan.hpp"

#include "core/json/records.hpp"
#include "core/platform/separators.hpp"
#include "core/text.hpp"
#include "services/preflight.hpp"

#include <algorithm>
#include <array>
#include <cmath>

namespace wayfold::convert {

namespace {

// What MP4 and Matroska add to the streams' bytes (indexes, headers), measured on x264 and AAC
// output of a few minutes.
constexpr double MP4_SHARE = 0.004;
constexpr double MKV_SHARE = 0.006;

// What "Fit FAT32" aims under: an average bitrate lands within a few percent of its aim, and a copy
// that grows past 4 GiB fails on the drive.
constexpr std::int64_t FAT32_ROOM = services::FAT32_FILE_LIMIT / 100 * 97;

const Rung& rung_of(Quality quality) {
    // A quality without a rung of its own falls back to the first, 1080p; plan_conversion settles
    // fat32 itself before it would get here.
    for (const Rung& rung : RUNGS)
        if (rung.quality == quality) return rung;
    return RUNGS[0];
}

bool plays_as_it_is(const MediaInfo& info, const AudioStream* audio) {
    if (info.video_codec != "h264") return false;
    // An unknown pixel format passes, and so does a file without audio. A 10-bit format such as
    // yuv420p10le does not, so that file is a candidate for conversion even when it is small.
    if (!info.pixel_format.empty() && info.pixel_format != "yuv420p" && info.pixel_format != "yuvj420p") return false;
    return !audio || audio->codec == "aac" || audio->codec == "ac3";
}

// The default track, or the first in the preferred language.
const AudioStream* chosen_audio(const MediaInfo& info, const std::string& language) {
    if (info.audio.empty()) return nullptr;
    // A language match wins over the default flag; with no match, the default track and then the
    // first one are taken. The pointer leads into `info.audio` and lives only as long as that
    // does.
    if (!language.empty())
        for (const AudioStream& a : info.audio)
            if (text::iequals(a.language, language)) return &a;
    for (const AudioStream& a : info.audio)
        if (a.is_default) return &a;
    return &info.audio.front();
}

bool at_or_under(const MediaInfo& info, const Rung& rung) {
    // The allowance is 10 % over both bitrates: for 720p, (4000 + 160) * 1000 * 1.1 = 4,576,000
    // bit/s. A 720-line file at 4.5 Mbit/s is within it, one at 4.6 is not.
    const double limit = (rung.video_kbps + AUDIO_KBPS) * 1000.0 * 1.1;
    return info.height <= rung.height && static_cast<double>(info.bit_rate) <= limit;
}

// Even, and never above the source's: a smaller file is never scaled up.
int copy_height(const MediaInfo& info, const Rung& rung) { return std::min(rung.height, info.height) / 2 * 2; }

}  // namespace

ItemConversion conversion_record(const ConversionPlan& plan) {
    ItemConversion record{plan.action, std::nullopt, std::nullopt, plan.estimated_bytes, plan.source_bytes};
    // Quality, height and container stay empty unless something is converted, so a reader of the
    // record cannot take a plan's defaults for a decision.
    if (plan.action == ConversionAction::convert) {
        record.quality = plan.rung;
        record.height = plan.height;
        record.container = plan.mkv ? "mkv" : "mp4";
    }
    if (plan.action == ConversionAction::refused) record.message = plan.message;
    return record;
}

std::string with_extension(std::string_view path, std::string_view extension) {
    const std::string_view name = platform::last_name(path);
    const auto dot = name.rfind('.');
    // Only a dot in the last name counts. "Show.S01/film.avi" keeps 17 - 8 + 4 = 13 characters,
    // "Show.S01/film". A name without a dot, or with its only dot in front as in ".hidden", is
    // kept whole and the extension is added to it.
    const std::size_t kept =
        path.size() - name.size() + (dot == 0 || dot == std::string_view::npos ? name.size() : dot);
    return std::string(path.substr(0, kept)) + std::string(extension);
}

std::string_view rung_name(Quality quality) { return json::detail::enum_name(quality); }

std::int64_t estimated_size(int video_kbps, double duration, bool mkv) {
    // Kilobits per second to bytes: at 720p, 4160 * 1000 / 8 = 520,000 bytes a second, so an hour
    // gives 1,872,000,000 and, with the MP4 share, 1,879,488,000. The audio bitrate is counted
    // even when the source has no sound.
    const double streams = (video_kbps + AUDIO_KBPS) * 1000.0 / 8.0 * duration;
    return static_cast<std::int64_t>(std::llround(streams * (1.0 + (mkv ? MKV_SHARE : MP4_SHARE))));
}

ConversionPlan plan_conversion(const MediaInfo& info, std::int64_t source_size, Quality quality,
                               const ConvertChoices& choices) {
    // A new plan means "keep", with the source's size as its estimate. Every bare `return plan`
    // below relies on that, so set the action and the estimate only once the outcome is settled.
    ConversionPlan plan;
    plan.duration = info.duration;
    plan.source_bytes = source_size;
    plan.estimated_bytes = source_size;
    // A height of 0 would pass the height test of every rung, so it is turned away first.
    if (!info.has_video() || info.height <= 0) {
        plan.action = ConversionAction::refused;
        plan.message = "ffmpeg found no video stream in it";
        return plan;
    }
    const AudioStream* audio = chosen_audio(info, choices.audio_language);
    const bool playable = plays_as_it_is(info, audio);
    // One image subtitle moves the whole copy to Matroska: the MP4 branch rewrites subtitles as
    // mov_text, which is text, and pictures cannot become that.
    plan.mkv = std::ranges::any_of(info.subtitles, [](const SubtitleStream& s) { return s.image; });
    for (const SubtitleStream& s : info.subtitles) plan.subtitles.push_back(s.index);
    plan.audio_index = audio ? audio->index : -1;
    plan.video_index = info.video_index;

    const Rung* rung = nullptr;
    if (quality == Quality::fat32) {
        // Fits already and plays: nothing to win.
        if (playable && info.height <= RUNGS[0].height && source_size < services::FAT32_FILE_LIMIT) return plan;
        // Best first, so the first that fits wins. For two hours in MP4, 1080p comes to about 7.37
        // GB and is passed over; 720p comes to about 3.76 GB and is taken.
        for (const Rung& r : RUNGS)
            if (estimated_size(r.video_kbps, info.duration, plan.mkv) < FAT32_ROOM) {
                rung = &r;
                break;
            }
        if (!rung) {
            plan.action = ConversionAction::refused;
            plan.message = "Too long to stay under 4 GiB even at 480p";
            return plan;
        }
    } else {
        rung = &rung_of(quality);
    }
    if (playable && at_or_under(info, *rung)) return plan;
    const std::int64_t estimate = estimated_size(rung->video_kbps, info.duration, plan.mkv);
    if (estimate >= source_size) return plan;  // never larger than its source
    // Asked after the checks that keep a file, so an HDR source that needs no conversion is not
    // refused for want of filters.
    if (info.hdr() && !choices.tone_mapping) {
        plan.action = ConversionAction::refused;
        plan.message =
            "This HDR video cannot be brought to SDR: this ffmpeg lacks the zscale and tonemap filters. "
            "Choose \"Original\" to copy it as it is";
        return plan;
    }
    plan.action = ConversionAction::convert;
    plan.rung = rung->quality;
    // Rounded down to an even number, as 4:2:0 video needs: a source 533 lines high stays under
    // the 720p rung and becomes 532.
    plan.height = copy_height(info, *rung);
    plan.video_kbps = rung->video_kbps;
    plan.tone_map = info.hdr();
    plan.estimated_bytes = estimate;
    return plan;
}

namespace {

std::string kbps(int n) { return std::to_string(n) + "k"; }

// Scaled (never up), brought to SDR BT.709 when the source is HDR, to 8-bit 4:2:0.
std::string video_filter(const ConversionPlan& plan, const Encoder& encoder) {
    // -2 lets ffmpeg work out the width from the aspect ratio and round it to an even number.
    std::string chain = "scale=-2:" + std::to_string(plan.height);
    if (plan.tone_map)
        chain +=
            ",zscale=t=linear:npl=100,format=gbrpf32le,zscale=p=bt709,tonemap=tonemap=hable:desat=0,"
            "zscale=t=bt709:m=bt709:r=tv";
    // The filters above work on frames in main memory; VA-API encodes from GPU surfaces, so its
    // frames are uploaded as the last step.
    chain += encoder.name == "h264_vaapi" ? ",format=nv12,hwupload" : ",format=yuv420p";
    return chain;
}

// Only libx264 is given `preset`. At 720p the rates come out as 4000k on average, 6000k at most
// and a buffer of 8000k.
void add_video_encoder(std::vector<std::string>& args, const ConversionPlan& plan, const Encoder& encoder,
                       ConvertPreset preset) {
    args.insert(args.end(), {"-c:v", encoder.name});
    if (encoder.name == "libx264") args.insert(args.end(), {"-preset", std::string(json::detail::enum_name(preset))});
    args.insert(args.end(), {"-profile:v", "high"});
    if (encoder.name != "h264_vaapi" && encoder.name != "h264_amf") args.insert(args.end(), {"-level:v", "4.1"});
    // The average holds the size; the cap keeps the peaks within what players buffer.
    args.insert(args.end(), {"-b:v", kbps(plan.video_kbps), "-maxrate", kbps(plan.video_kbps * 3 / 2), "-bufsize",
                             kbps(plan.video_kbps * 2)});
}

}  // namespace

std::vector<std::string> ffmpeg_arguments(const ConversionPlan& plan, const std::string& source,
                                          const std::string& part, const Encoder& encoder, ConvertPreset preset) {
    // Nothing can answer a prompt, so ffmpeg is kept off stdin; with the log limited to errors,
    // stderr holds what run_once quotes when a conversion fails.
    std::vector<std::string> args{"-nostdin", "-hide_banner", "-nostats", "-v", "error"};
    if (encoder.name == "h264_vaapi") args.insert(args.end(), {"-vaapi_device", encoder.device});
    // The whitelists are input options and must stand before -i. They keep a source that refers to
    // other places from making ffmpeg open anything but files. The -map numbers count all streams
    // of the input, not those of one kind.
    args.insert(args.end(), {"-protocol_whitelist", "file", "-format_whitelist", std::string(SOURCE_FORMATS), "-i",
                             file_url(source), "-map", "0:" + std::to_string(plan.video_index)});
    if (plan.audio_index >= 0) args.insert(args.end(), {"-map", "0:" + std::to_string(plan.audio_index)});
    for (const int s : plan.subtitles) args.insert(args.end(), {"-map", "0:" + std::to_string(s)});
    args.insert(args.end(), {"-map_metadata", "0", "-map_chapters", "0", "-vf", video_filter(plan, encoder)});
    add_video_encoder(args, plan, encoder, preset);
    // The filter has changed the colours, so the copy is labelled with what it now holds, not with
    // the source's HDR description.
    if (plan.tone_map)
        args.insert(args.end(), {"-color_primaries", "bt709", "-color_trc", "bt709", "-colorspace", "bt709"});
    // Mixed down to stereo, and marked default because the track chosen by language may not have
    // been the source's default.
    if (plan.audio_index >= 0)
        args.insert(args.end(), {"-c:a", "aac", "-b:a", kbps(AUDIO_KBPS), "-ac", "2", "-disposition:a:0", "default"});
    if (!plan.subtitles.empty()) args.insert(args.end(), {"-c:s", plan.mkv ? "copy" : "mov_text"});
    // Sparse subtitle streams would otherwise overflow the muxer's queue on long files.
    args.insert(args.end(), {"-max_muxing_queue_size", "4096", "-progress", "pipe:1", "-f",
                             plan.mkv ? "matroska" : "mp4", "-y", file_url(part)});
    return args;
}

}  // namespace wayfold::convert
