// Short video clips made by the real ffmpeg for the conversion tests, and ffprobe's look at what
// landed on the drive. The tests skip where no ffmpeg is found (CI installs it).
#pragma once
#include "core/platform/child_process.hpp"
#include "core/platform/paths.hpp"
#include "core/platform/process.hpp"
#include "temp_dir.hpp"

#include <boost/json.hpp>

#include <chrono>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

// ffmpeg as the tests find it: WAYFOLD_TEST_FFMPEG (the Windows tests' ffmpeg.exe, which
// scripts/test-windows installs), else the PATH's; ffprobe likewise, else beside it.
inline std::optional<std::filesystem::path> test_ffmpeg() {
    if (const auto given = wayfold::platform::environment("WAYFOLD_TEST_FFMPEG"); given && !given->empty())
        return wayfold::platform::utf8_path(*given);
    return wayfold::platform::find_on_path("ffmpeg");
}

inline std::optional<std::filesystem::path> test_ffprobe(const std::filesystem::path& ffmpeg) {
    if (const auto given = wayfold::platform::environment("WAYFOLD_TEST_FFPROBE"); given && !given->empty())
        return wayfold::platform::utf8_path(*given);
    const auto beside = ffmpeg.parent_path() / ("ffprobe" + ffmpeg.extension().string());
    if (std::filesystem::exists(beside)) return beside;
    return wayfold::platform::find_on_path("ffprobe");
}

// Runs ffmpeg with `args` (after -y -v error), for a clip the test needs.
inline void make_clip(const std::vector<std::string>& args) {
    std::vector<std::string> all{"-nostdin", "-y", "-v", "error"};
    all.insert(all.end(), args.begin(), args.end());
    const auto result = wayfold::platform::run_child(*test_ffmpeg(), all, std::chrono::minutes(5));
    if (result.exit_code != 0) throw std::runtime_error("ffmpeg could not make a clip: " + result.error_output);
}

// `seconds` of a 24 fps picture with film-like noise, the given size and video codec arguments,
// and pink noise of `channels` channels.
inline void make_film(const std::filesystem::path& out, int seconds, const std::string& size,
                      std::vector<std::string> video, std::vector<std::string> audio, int channels = 6,
                      std::vector<std::string> more_inputs = {}, std::vector<std::string> maps = {}) {
    const std::string d = std::to_string(seconds);
    std::vector<std::string> args{"-f", "lavfi", "-i", "testsrc2=size=" + size + ":rate=24:duration=" + d,
                                  "-f", "lavfi", "-i", "anoisesrc=d=" + d + ":c=pink:r=48000"};
    args.insert(args.end(), more_inputs.begin(), more_inputs.end());
    args.insert(args.end(), {"-vf", "noise=alls=12:allf=t"});
    if (maps.empty()) maps = {"-map", "0:v", "-map", "1:a"};
    args.insert(args.end(), maps.begin(), maps.end());
    args.insert(args.end(), {"-ac", std::to_string(channels)});
    args.insert(args.end(), video.begin(), video.end());
    args.insert(args.end(), audio.begin(), audio.end());
    args.push_back("file:" + out.string());
    make_clip(args);
}

inline void write_subrip(const std::filesystem::path& path) {
    write_file(path, "1\n00:00:00,500 --> 00:00:01,500\nHello\n\n2\n00:00:02,000 --> 00:00:03,000\nWorld\n");
}

// ffprobe's streams and format of a file, as JSON.
inline boost::json::object probe(const std::filesystem::path& file) {
    const auto result = wayfold::platform::run_child(
        *test_ffprobe(*test_ffmpeg()),
        {"-v", "error", "-show_entries",
         "format=duration,format_name:stream=codec_type,codec_name,profile,height,pix_fmt,channels,bit_rate,"
         "color_transfer,level",
         "-of", "json", "file:" + file.string()},
        std::chrono::minutes(1));
    if (result.exit_code != 0) throw std::runtime_error("ffprobe cannot read " + file.string());
    return boost::json::parse(result.output).as_object();
}

// The streams of one type.
inline std::vector<boost::json::object> streams_of(const boost::json::object& probed, std::string_view type) {
    std::vector<boost::json::object> found;
    for (const auto& s : probed.at("streams").as_array())
        if (s.at("codec_type").as_string() == type) found.push_back(s.as_object());
    return found;
}

#ifndef _WIN32
// Whether some process still runs ffmpeg with `needle` among its arguments.
inline bool ffmpeg_running_with(const std::string& needle) {
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        const std::string name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        std::string cmdline;
        try {
            cmdline = read_file(entry.path() / "cmdline");
        } catch (...) {
            continue;
        }
        // A zombie's command line is empty: it no longer runs.
        if (cmdline.find("ffmpeg") != std::string::npos && cmdline.find(needle) != std::string::npos) return true;
    }
    return false;
}
#endif
