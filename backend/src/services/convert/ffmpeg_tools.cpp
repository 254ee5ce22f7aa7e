/*
 * Turns an ffmpeg setting into a tested set of tools, and video files into media facts. A setting
 * is resolved to a program that must answer to -version, have an ffprobe and complete a real test
 * encode with at least one listed encoder; the finished set is shared as const and kept per
 * setting. Callers obtain that set first and pass it on to the probing functions, which run
 * ffprobe and hand its JSON to parse_probe. The two caches have a mutex each, so a slow first look
 * for tools does not hold up the lookup of known facts. Failures come back empty with a reason and
 * are not cached.
 */
#include "services/convert/ffmpeg_tools.hpp"

#include "core/logging.hpp"
#include "core/platform/child_process.hpp"
#include "core/platform/paths.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <sstream>

namespace wayfold::convert {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// Reaching this count empties the whole probe cache before the next insertion, so the map stays
// bounded without tracking which entries are old.
constexpr std::size_t MAX_PROBES_KEPT = 20'000;

// A backslash counts on every platform: "tools\ffmpeg" is a path on Linux too, and is then refused
// there as not absolute.
bool names_a_path(const std::string& setting) {
    return setting.find('/') != std::string::npos || setting.find('\\') != std::string::npos;
}

// `why` is written only on failure. Empty and bare names go to the PATH; "/opt/ff/ffmpeg" must be
// an existing file, and "bin/ffmpeg" is refused because it holds a separator but is not absolute.
std::optional<fs::path> locate(const std::string& setting, std::string& why) {
    if (setting.empty()) {
        if (auto found = platform::find_on_path("ffmpeg")) return found;
        why = "ffmpeg was not found on the PATH: install it, or name it in Settings";
        return std::nullopt;
    }
    if (!names_a_path(setting)) {
        if (auto found = platform::find_on_path(setting)) return found;
        why = "\"" + setting + "\" was not found on the PATH";
        return std::nullopt;
    }
    const fs::path path = platform::utf8_path(setting);
    // A relative path would depend on the folder the backend was started in.
    if (!path.is_absolute()) {
        why = "ffmpeg must be named by its whole path: " + setting;
        return std::nullopt;
    }
    std::error_code ec;
    // With the error code a path that cannot be examined counts as not found instead of throwing.
    // Links are followed, so a link to the program is accepted.
    if (!fs::is_regular_file(path, ec)) {
        why = "ffmpeg was not found at " + setting;
        return std::nullopt;
    }
    return path;
}

// ffprobe of the same release: beside ffmpeg, with its extension, else on the PATH.
std::optional<fs::path> locate_probe(const fs::path& ffmpeg) {
    // "ffmpeg.exe" leads to "ffprobe.exe", while "ffmpeg-7" has no extension and leads to plain
    // "ffprobe".
    fs::path beside = ffmpeg.parent_path() / ("ffprobe" + ffmpeg.extension().string());
    std::error_code ec;
    if (fs::is_regular_file(beside, ec)) return beside;
    return platform::find_on_path("ffprobe");
}

std::string first_line(const std::string& text) { return text.substr(0, text.find_first_of("\r\n")); }

// "ffmpeg version 5.1.9-0+deb12u1 Copyright ..." -> "5.1.9-0+deb12u1".
std::optional<std::string> version_of(const std::string& output) {
    // All three words must be there: "ffmpeg version" alone fails on the third read and counts as
    // no version.
    std::istringstream words(first_line(output));
    std::string a, b, version;
    if (!(words >> a >> b >> version) || a != "ffmpeg" || b != "version") return std::nullopt;
    return version;
}

// The order is the preference: it carries over into Tools::working, and Tools::encoder takes the
// first entry that fits.
std::vector<Encoder> candidates() {
    std::vector<Encoder> list;
#ifdef _WIN32
    list = {{"h264_qsv", {}}, {"h264_nvenc", {}}, {"h264_amf", {}}};
#else
    std::error_code ec;
    std::vector<std::string> nodes;
    // Where the folder cannot be opened, the error code makes this an empty loop, and VAAPI is
    // simply not a candidate.
    for (const auto& entry : fs::directory_iterator("/dev/dri", ec))
        if (entry.path().filename().string().starts_with("renderD")) nodes.push_back(entry.path().string());
    // Directory order is unspecified; sorting makes the choice repeatable, renderD128 before
    // renderD129. Only the first node is ever tried.
    std::ranges::sort(nodes);
    if (!nodes.empty()) list.push_back({"h264_vaapi", nodes.front()});
    list.push_back({"h264_qsv", {}});
    list.push_back({"h264_nvenc", {}});
#endif
    list.push_back({"libx264", {}});
    return list;
}

// One second of a test picture through the encoder, thrown away.
bool encodes(const fs::path& ffmpeg, const Encoder& encoder) {
    // Being listed by ffmpeg shows only that an encoder was built in. The driver or the device may
    // still be missing, so a real encode decides.
    std::vector<std::string> args{"-nostdin", "-hide_banner", "-v", "error"};
    if (!encoder.device.empty()) args.insert(args.end(), {"-vaapi_device", encoder.device});
    // VAAPI encodes frames held in device memory, hence the nv12 conversion and upload; the others
    // are given ordinary yuv420p frames.
    args.insert(args.end(), {"-f", "lavfi", "-i", "testsrc2=size=640x360:rate=30:duration=1", "-vf",
                             encoder.name == "h264_vaapi" ? "format=nv12,hwupload" : "format=yuv420p", "-c:v",
                             encoder.name, "-b:v", "2M", "-f", "null", "-"});
    try {
        // An encoder that hangs for a minute is rejected like one that fails, and the next
        // candidate gets its turn.
        const auto result = platform::run_child(ffmpeg, args, 60s);
        return !result.timed_out && result.exit_code == 0;
    } catch (const std::exception&) {
        return false;
    }
}

std::shared_ptr<const Tools> find_tools(const std::string& setting, std::string& why) {
    const auto ffmpeg = locate(setting, why);
    if (!ffmpeg) return nullptr;
    const std::string shown = platform::utf8_text(*ffmpeg);
    platform::ChildResult answer;
    try {
        answer = platform::run_child(*ffmpeg, {"-hide_banner", "-version"}, 30s);
    } catch (const std::exception& error) {
        why = shown + " could not be run: " + error.what();
        return nullptr;
    }
    const auto version = version_of(answer.output);
    // The exit code alone is not enough: another program may accept these arguments and exit with
    // 0.
    if (answer.exit_code != 0 || !version) {
        why = shown + " does not answer as ffmpeg does";
        return nullptr;
    }
    auto tools = std::make_shared<Tools>();
    tools->ffmpeg = *ffmpeg;
    tools->version = *version;
    const auto probe = locate_probe(*ffmpeg);
    if (!probe) {
        why = "ffprobe was not found beside " + shown + " or on the PATH";
        return nullptr;
    }
    tools->ffprobe = *probe;
    std::string listed;
    // A throw from the first run leaves `listed` empty, so no encoder matches and the search ends
    // below with the no-encoder message. A throw from the second only leaves tone mapping off, as
    // the encoders are already listed.
    try {
        listed = platform::run_child(*ffmpeg, {"-hide_banner", "-encoders"}, 30s).output;
        const std::string filters = platform::run_child(*ffmpeg, {"-hide_banner", "-filters"}, 30s).output;
        // Both filters are needed. The spaces match whole names, so "tonemap_opencl" does not pass
        // for "tonemap".
        tools->tone_mapping =
            filters.find(" zscale ") != std::string::npos && filters.find(" tonemap ") != std::string::npos;
    } catch (const std::exception&) {
    }
    // The text search comes first to spare a test encode, up to 60 seconds, for encoders this
    // build lacks.
    for (const Encoder& encoder : candidates())
        if (listed.find(" " + encoder.name + " ") != std::string::npos && encodes(*ffmpeg, encoder))
            tools->working.push_back(encoder);
    if (tools->working.empty()) {
        why = shown + " has no H.264 encoder that works here";
        return nullptr;
    }
    std::string names;
    for (const Encoder& e : tools->working) names += (names.empty() ? "" : ", ") + e.name;
    logger("convert")->info("ffmpeg {} at {}; H.264 encoders that work: {}", tools->version, shown, names);
    return tools;
}

}  // namespace

// find_tools guarantees one working encoder of either kind, so for its sets nullopt arises only
// with `software_only`, when just hardware encoders passed.
std::optional<Encoder> Tools::encoder(bool software_only) const {
    for (const Encoder& e : working)
        if (!software_only || !e.hardware()) return e;
    return std::nullopt;
}

std::string no_ffmpeg_message(const std::string& why) { return "Converting needs ffmpeg: " + why; }

std::shared_ptr<const Tools> FfmpegTools::tools(const std::string& setting, std::string& why) {
    // Holding the lock across find_tools keeps two callers from running the same test encodes
    // twice: the second waits and finds the entry. Callers with other settings wait as well.
    std::lock_guard lock(mutex_);
    if (const auto found = found_.find(setting); found != found_.end()) return found->second;
    auto tools = find_tools(setting, why);
    if (tools) found_[setting] = tools;
    return tools;
}

FfmpegStatus FfmpegTools::status(const std::string& setting, bool software_only) {
    FfmpegStatus status;
    std::string why;
    const auto found = tools(setting, why);
    if (!found) {
        status.ffmpeg = setting;
        status.message = why;
        return status;
    }
    status.ffmpeg = platform::utf8_text(found->ffmpeg);
    status.version = found->version;
    for (const Encoder& e : found->working) status.encoders.push_back(e.name);
    status.tone_mapping = found->tone_mapping;
    // Tools found but not usable under `software_only` still report their version and encoders;
    // only `available` stays false.
    if (const auto encoder = found->encoder(software_only)) {
        status.available = true;
        status.encoder = encoder->name;
    } else {
        status.message = "No software H.264 encoder works with this ffmpeg";
    }
    return status;
}

std::optional<MediaInfo> FfmpegTools::probe(const Tools& tools, const std::string& path,
                                            const platform::PathInfo& source, std::string& why) {
    std::error_code ec;
    const auto time = fs::last_write_time(platform::utf8_path(path), ec);
    // An unreadable modification time becomes 0, leaving path and size to tell files apart.
    const auto key = std::tuple(path, source.size, ec ? 0 : static_cast<std::int64_t>(time.time_since_epoch().count()));
    {
        std::lock_guard lock(probe_mutex_);
        if (const auto known = probed_.find(key); known != probed_.end()) return known->second;
    }
    // No lock is held while ffprobe runs, for up to two minutes, so other files can be probed
    // meanwhile. Two threads may probe the same file; emplace then keeps the first answer.
    auto info = probe_file(tools, path, source.size, why);
    if (!info) return std::nullopt;
    std::lock_guard lock(probe_mutex_);
    if (probed_.size() >= MAX_PROBES_KEPT) probed_.clear();
    probed_.emplace(key, *info);
    return info;
}

// The tolerance is inclusive: a plan of 5400 s accepts 5399 to 5401 s. Width and audio are not
// compared.
bool made_by(const MediaInfo& copy, const ConversionPlan& plan) {
    return copy.video_codec == "h264" && copy.height == plan.height && std::abs(copy.duration - plan.duration) <= 1.0;
}

std::optional<MediaInfo> probe_file(const Tools& tools, const std::string& path, std::int64_t size, std::string& why) {
    platform::ChildResult answer;
    try {
        answer = platform::run_child(tools.ffprobe, probe_arguments(path), 120s);
    } catch (const std::exception& error) {
        why = std::string("ffprobe could not be run: ") + error.what();
        return std::nullopt;
    }
    // Tested before the exit code, so that a timeout gets its own message.
    if (answer.timed_out) {
        why = "ffprobe took too long to read it";
        return std::nullopt;
    }
    if (answer.exit_code != 0) {
        const std::string said = first_line(answer.error_output);
        why = "ffprobe cannot read it as a video" + (said.empty() ? std::string() : ": " + said);
        return std::nullopt;
    }
    return parse_probe(answer.output, size, why);
}

}  // namespace wayfold::convert
