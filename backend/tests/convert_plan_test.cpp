// What a file becomes at a quality, from ffprobe's facts: kept, converted to which rung and
// container, or refused; the estimate; and the arguments that keep ffmpeg to the local file.
#include "services/convert/conversion_plan.hpp"
#include "services/convert/media_info.hpp"
#include "services/preflight.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using namespace wayfold;
using namespace wayfold::convert;

namespace {

// Checks the planning half of conversion without running ffmpeg: invented or parsed media facts go
// in, and the plan, argument list or error text that comes out is compared. Two helpers build a
// source and its matching byte size, so that bit rate, duration and size agree unless a test sets
// them apart on purpose. A plan made from those facts is then the input for the ffmpeg arguments,
// and the last test covers the step before, turning ffprobe's JSON into the same facts.
MediaInfo film(int height, std::string video, std::int64_t bit_rate, std::string audio = "ac3",
               double duration = 7200) {
    MediaInfo info;
    info.duration = duration;
    info.bit_rate = bit_rate;
    info.video_index = 0;
    info.video_streams = 1;
    info.video_codec = std::move(video);
    // Integer division: 1080 gives 1920, while 480 gives 853, the fraction dropped.
    info.width = height * 16 / 9;
    info.height = height;
    info.pixel_format = "yuv420p";
    // The first number is the stream's index in the file, not its place in this list. The default
    // track comes second, so a plan that simply took the first would be caught.
    info.audio = {{1, "eac3", 6, "fre", false}, {2, std::move(audio), 6, "eng", true}};
    return info;
}

std::int64_t size_of(const MediaInfo& info) {
    // Bits per second to bytes: 60 Mbps for 7200 seconds is 54,000,000,000 bytes. The division is
    // done in double, so no fraction is lost before the duration multiplies it.
    return static_cast<std::int64_t>(static_cast<double>(info.bit_rate) / 8 * info.duration);
}

}  // namespace

TEST(ConversionPlan, KeepsWhatIsAlreadySmallAndConvertsTheRest) {
    struct Case {
        const char* what;
        MediaInfo info;
        Quality quality;
        ConversionAction action;
        Quality rung;
        int height;
    };
    MediaInfo hdr = film(2160, "hevc", 60'000'000);
    hdr.color_transfer = "smpte2084";
    // AAC sound, H.264 and a small bit rate would all let this file stay; only the pixel format
    // set next forces the conversion.
    MediaInfo ten_bit = film(720, "h264", 4'500'000, "aac");
    ten_bit.pixel_format = "yuv420p10le";
    MediaInfo odd = film(1080, "hevc", 20'000'000);
    odd.height = 545;
    // Rung and height are the plan's, so a file kept or refused has original and 0. The 720p rung
    // is 4000k video and 160k sound: 4.5 Mbps is about 8 % above that and stays, 5 Mbps is 20 %
    // above. A 480-line source takes the 720p rung but is not scaled up. For FAT32, two hours at
    // 1080p come to about 7.4 GB, too much for one file, and at 720p to about 3.8 GB; one hour at
    // 1080p is about 3.7 GB.
    const std::vector<Case> cases{
        {"a 4K remux at 720p", film(2160, "hevc", 60'000'000), Quality::_720p, ConversionAction::convert,
         Quality::_720p, 720},
        {"720p H.264 at 4.5 Mbps: within 10 %", film(720, "h264", 4'500'000), Quality::_720p, ConversionAction::keep,
         Quality::original, 0},
        {"720p H.264 at 5 Mbps: above", film(720, "h264", 5'000'000), Quality::_720p, ConversionAction::convert,
         Quality::_720p, 720},
        {"small but not H.264", film(480, "mpeg4", 4'500'000), Quality::_720p, ConversionAction::convert,
         Quality::_720p, 480},
        {"small but DTS sound", film(480, "h264", 4'500'000, "dts"), Quality::_720p, ConversionAction::convert,
         Quality::_720p, 480},
        {"10-bit H.264 plays on few TVs", ten_bit, Quality::_720p, ConversionAction::convert, Quality::_720p, 720},
        {"the rung would not make it smaller", film(1080, "hevc", 1'000'000), Quality::_720p, ConversionAction::keep,
         Quality::original, 0},
        {"odd heights are made even", odd, Quality::_720p, ConversionAction::convert, Quality::_720p, 544},
        {"fat32: two hours take 720p", film(2160, "hevc", 60'000'000), Quality::fat32, ConversionAction::convert,
         Quality::_720p, 720},
        {"fat32: one hour fits at 1080p", film(2160, "hevc", 60'000'000, "ac3", 3600), Quality::fat32,
         ConversionAction::convert, Quality::_1080p, 1080},
        {"fat32: what fits and plays stays", film(1080, "h264", 6'000'000, "ac3", 3600), Quality::fat32,
         ConversionAction::keep, Quality::original, 0},
        {"fat32: nine hours fit nowhere", film(1080, "hevc", 20'000'000, "ac3", 9 * 3600), Quality::fat32,
         ConversionAction::refused, Quality::original, 0},
        {"HDR is tone-mapped", hdr, Quality::_1080p, ConversionAction::convert, Quality::_1080p, 1080},
    };
    for (const Case& c : cases) {
        // The empty preferences ask for no language and count tone mapping as available, which the
        // HDR case relies on.
        const ConversionPlan plan = plan_conversion(c.info, size_of(c.info), c.quality, {});
        EXPECT_EQ(plan.action, c.action) << c.what;
        EXPECT_EQ(plan.rung, c.rung) << c.what;
        EXPECT_EQ(plan.height, c.height) << c.what;
        if (plan.action == ConversionAction::convert) {
            EXPECT_LT(plan.estimated_bytes, size_of(c.info)) << c.what;
            EXPECT_EQ(plan.tone_map, c.info.hdr()) << c.what;
        }
    }
    // 8 Mbps and 160 kbps for two hours, and the container's share.
    const ConversionPlan two_hours = plan_conversion(film(2160, "hevc", 60'000'000), 1LL << 40, Quality::_1080p, {});
    // 8,160,000 / 8 * 7200 is 7,344,000,000 bytes, and 0.4 % more makes 7,373,376,000. The source
    // is given as 1 TiB so that its size cannot decide the plan; the tolerance of 1000 bytes
    // leaves room for rounding.
    EXPECT_NEAR(static_cast<double>(two_hours.estimated_bytes), 8160e3 / 8 * 7200 * 1.004, 1e3);
    EXPECT_LT(plan_conversion(film(2160, "hevc", 60'000'000), 1LL << 40, Quality::fat32, {}).estimated_bytes,
              services::FAT32_FILE_LIMIT);
}

TEST(ConversionPlan, ChoosesTheTracksAndTheContainer) {
    // The same source is changed step by step below, so each later plan also sees the subtitles
    // and colours set before it.
    MediaInfo info = film(1080, "hevc", 20'000'000);
    // The default track, unless a preferred language has one.
    EXPECT_EQ(plan_conversion(info, size_of(info), Quality::_720p, {}).audio_index, 2);
    // The capitals show that the language is matched without regard to case.
    EXPECT_EQ(plan_conversion(info, size_of(info), Quality::_720p, {"FRE", true}).audio_index, 1);
    EXPECT_EQ(plan_conversion(info, size_of(info), Quality::_720p, {"deu", true}).audio_index, 2);

    // Text subtitles go into MP4; a picture subtitle takes the whole copy to Matroska.
    info.subtitles = {{3, "subrip", false}};
    ConversionPlan plan = plan_conversion(info, size_of(info), Quality::_720p, {});
    EXPECT_FALSE(plan.mkv);
    EXPECT_EQ(plan.extension(), ".mp4");
    info.subtitles.push_back({4, "hdmv_pgs_subtitle", true});
    plan = plan_conversion(info, size_of(info), Quality::_720p, {});
    EXPECT_TRUE(plan.mkv);
    // These are stream indexes again: the text subtitle goes along into Matroska beside the
    // picture one.
    EXPECT_EQ(plan.subtitles, (std::vector<int>{3, 4}));

    // HDR without the filters that bring it to SDR: refused, with what to do.
    info.color_transfer = "arib-std-b67";
    // The second preference says whether the tone-mapping filters are there.
    plan = plan_conversion(info, size_of(info), Quality::_720p, {"", false});
    EXPECT_EQ(plan.action, ConversionAction::refused);
    EXPECT_NE(plan.message.find("Choose \"Original\""), std::string::npos);

    // The source is still HDR, but the default preferences allow tone mapping, so this refusal can
    // only come from the missing video stream.
    info.video_index = -1;
    EXPECT_EQ(plan_conversion(info, size_of(info), Quality::_720p, {}).action, ConversionAction::refused);
}

// A name that reads as a protocol or a list ("concat:", "http:") is still the local file.
TEST(ConversionPlan, FfmpegReadsAndWritesLocalFilesOnly) {
    MediaInfo info = film(1080, "hevc", 20'000'000);
    const ConversionPlan plan = plan_conversion(info, size_of(info), Quality::_720p, {});
    const auto args = ffmpeg_arguments(plan, "concat:/a.mkv|/b.mkv", "http://127.0.0.1:9/x.mp4.part", Encoder{},
                                       ConvertPreset::veryfast);
    // Gives the argument that follows the first occurrence of a flag. A flag that is absent or
    // last gives an empty string, so the comparison fails instead of reading past the end.
    const auto after = [&](std::string_view flag) {
        const auto at = std::ranges::find(args, flag);
        return at == args.end() || at + 1 == args.end() ? std::string() : *(at + 1);
    };
    EXPECT_EQ(after("-i"), "file:concat:/a.mkv|/b.mkv");
    // The output is the last argument, and takes the same prefix as the input.
    EXPECT_EQ(args.back(), "file:http://127.0.0.1:9/x.mp4.part");
    EXPECT_EQ(after("-protocol_whitelist"), "file");
    EXPECT_EQ(after("-format_whitelist"), std::string(SOURCE_FORMATS));
    EXPECT_EQ(after("-c:v"), "libx264");
    EXPECT_EQ(after("-preset"), "veryfast");
    EXPECT_EQ(after("-b:v"), "4000k");
    EXPECT_EQ(after("-maxrate"), "6000k");
    EXPECT_EQ(after("-c:a"), "aac");
    // The chosen track has six channels, so this asks for a downmix.
    EXPECT_EQ(after("-ac"), "2");
    // The container has to be named, since ffmpeg cannot tell it from a name ending in .part.
    EXPECT_EQ(after("-f"), "mp4");
    const auto probe = probe_arguments("http:x.mkv");
    EXPECT_EQ(probe.back(), "file:http:x.mkv");
}

TEST(MediaInfo, ReadsFfprobesAnswer) {
    std::string why;
    const auto info = parse_probe(R"({"streams":[
        {"index":0,"codec_name":"mjpeg","codec_type":"video","width":600,"height":900,
         "disposition":{"default":0,"attached_pic":1}},
        {"index":1,"codec_name":"hevc","codec_type":"video","width":3840,"height":2160,"pix_fmt":"yuv420p10le",
         "color_transfer":"smpte2084","disposition":{"default":1,"attached_pic":0}},
        {"index":2,"codec_name":"truehd","codec_type":"audio","channels":8,"disposition":{"default":1},
         "tags":{"language":"eng"}},
        {"index":3,"codec_name":"hdmv_pgs_subtitle","codec_type":"subtitle"},
        {"index":4,"codec_name":"subrip","codec_type":"subtitle"}],
        "format":{"format_name":"matroska,webm","duration":"7200.5"}})",
                                  90'000'000'000, why);
    ASSERT_TRUE(info) << why;
    EXPECT_EQ(info->video_index, 1);  // not the cover picture
    EXPECT_EQ(info->video_streams, 1);
    EXPECT_EQ(info->height, 2160);
    EXPECT_TRUE(info->hdr());
    // The JSON has no bit rate, so it is worked out from the size passed in: 90 GB over 7200.5
    // seconds is 99,993,056 bits per second, the fraction cut off.
    EXPECT_EQ(info->bit_rate, static_cast<std::int64_t>(90'000'000'000 * 8 / 7200.5));
    // An assertion that ends the test, because the next lines index into the list.
    ASSERT_EQ(info->audio.size(), 1u);
    EXPECT_EQ(info->audio[0].language, "eng");
    EXPECT_TRUE(info->audio[0].is_default);
    ASSERT_EQ(info->subtitles.size(), 2u);
    EXPECT_TRUE(info->subtitles[0].image);
    EXPECT_FALSE(info->subtitles[1].image);

    // In turn: no JSON at all, an array where an object is needed, a format without a duration,
    // and a duration that is not a number.
    for (const char* bad : {"", "[]", "{\"format\":{}}", "{\"format\":{\"duration\":\"N/A\"}}"}) {
        // Emptied each round, or a reason left by the previous input would satisfy the check
        // below.
        why.clear();
        EXPECT_FALSE(parse_probe(bad, 10, why)) << bad;
        EXPECT_FALSE(why.empty()) << bad;
    }
}
