/*
 * Runs ffmpeg for a planned conversion and checks the file it wrote. encode() starts the child,
 * reads its progress on the calling thread and lets a second thread look for interruptions; a
 * failed hardware encoder gets one more try in software. check_converted() is a separate step for
 * after a successful encode: it probes the copy against the plan and, if asked, decodes its end.
 * Failures of ffmpeg come back as results with a message.
 */
#include "services/convert/encode.hpp"

#include "core/json/writer.hpp"
#include "core/logging.hpp"
#include "core/platform/child_process.hpp"
#include "core/platform/paths.hpp"

#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <stop_token>
#include <thread>

namespace wayfold::convert {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// How often a stop, a shutdown or a pulled drive is looked for while ffmpeg runs.
constexpr auto INTERRUPT_LOOK = std::chrono::milliseconds(200);

// "out_time_us=12345678" and "speed=3.1x" of -progress's blocks.
void read_progress_line(const std::string& line, EncodeProgress& progress) {
    const auto equals = line.find('=');
    if (equals == std::string::npos) return;
    const std::string key = line.substr(0, equals);
    const std::string value = line.substr(equals + 1);
    // "out_time_us=12345678" sets `done` to 12.345678 seconds. A value that is no number, such as
    // "N/A", moves `end` nowhere and leaves the last good figure in place.
    if (key == "out_time_us" || key == "out_time_ms") {  // both are microseconds
        char* end = nullptr;
        const double us = std::strtod(value.c_str(), &end);
        if (end != value.c_str() && std::isfinite(us) && us >= 0) progress.done = us / 1e6;
    } else if (key == "speed") {
        char* end = nullptr;
        const double x = std::strtod(value.c_str(), &end);
        if (end != value.c_str() && std::isfinite(x) && x > 0) progress.speed = x;
    }
}

// Line ends at the tail are dropped first, or the last line would be empty: "first\nsecond\n"
// gives "second".
std::string last_words(const std::string& error_output) {
    std::string text = error_output;
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    const auto from = text.find_last_of('\n');
    return from == std::string::npos ? text : text.substr(from + 1);
}

// What the decode reported, less what the null muxer says of the timestamps a seek near the end
// leaves it (which is no fault of the file).
std::string decoding_faults(const std::string& error_output) {
    std::string faults;
    std::size_t at = 0;
    while (at < error_output.size()) {
        std::size_t end = error_output.find('\n', at);
        // The last line may lack its newline: `end` is then the size, and `at` goes one past it,
        // which ends the loop.
        if (end == std::string::npos) end = error_output.size();
        const std::string_view line(error_output.data() + at, end - at);
        if (!line.empty() && !line.starts_with("[null @")) faults.append(line).push_back('\n');
        at = end + 1;
    }
    return faults;
}

EncodeResult run_once(const ConvertJob& job, const Encoder& encoder, const std::string& source, const fs::path& part,
                      const EncodeWatch& watch) {
    const auto args = ffmpeg_arguments(job.plan, source, platform::utf8_text(part), encoder, job.preset);
    logger("convert")->info("ffmpeg arguments: {}", json::write(args));
    platform::ChildProcess ffmpeg(job.tools->ffmpeg, args);
    // Asked apart from ffmpeg's reports, which a source that stalls stops: a stop then still ends it.
    std::optional<EncodeEnd> interrupted;
    // Declared after `ffmpeg` and `interrupted`, which it uses: if the progress callback throws,
    // the thread is stopped and joined before either is destroyed.
    std::jthread watchman;
    if (watch.interrupt)
        watchman = std::jthread([&](std::stop_token stop) {
            std::mutex mutex;
            std::condition_variable_any wake;
            std::unique_lock lock(mutex);
            while (!stop.stop_requested()) {
                // The condition is always false, so the wait ends only after 200 ms or at once on
                // a stop request. The mutex is local and protects no data; the wait merely needs a
                // lock.
                wake.wait_for(lock, stop, INTERRUPT_LOOK, [] { return false; });
                if (stop.stop_requested()) return;
                // Written on this thread and read by the caller only after join(), so it needs no
                // lock. It is set before the kill, so the exit that follows is not taken for a
                // failed conversion.
                if ((interrupted = watch.interrupt())) {
                    ffmpeg.kill();
                    return;
                }
            }
        });
    EncodeProgress progress;
    // Runs until ffmpeg's output closes, which a kill also brings about. `progress` lives across
    // blocks, so a block without a usable speed repeats the previous one.
    while (const auto line = ffmpeg.read_line()) {
        read_progress_line(*line, progress);
        // Each block ends with "progress=continue" (or "=end"): one report per block.
        if (line->starts_with("progress=") && watch.progress) watch.progress(progress);
    }
    const int code = ffmpeg.wait();
    if (watchman.joinable()) {
        watchman.request_stop();
        watchman.join();
    }
    // One last look, now that the thread is gone. A drive pulled since the previous look can make
    // ffmpeg fail by itself; without this, that would be reported as a failed conversion and tried
    // again in software.
    if (!interrupted && watch.interrupt) interrupted = watch.interrupt();
    if (interrupted) return {*interrupted, {}};
    if (code != 0) {
        const std::string said = last_words(ffmpeg.error_output());
        return {EncodeEnd::failed, "ffmpeg could not convert it" + (said.empty() ? std::string() : ": " + said)};
    }
    return {EncodeEnd::done, {}};
}

}  // namespace

EncodeResult encode(const ConvertJob& job, const std::string& source, const fs::path& part, const EncodeWatch& watch) {
    EncodeResult result;
    try {
        result = run_once(job, job.encoder, source, part, watch);
        // An interruption has another end than `failed` and so is not tried again. A default
        // Encoder is libx264, and -y lets the second run overwrite what the first left in `part`.
        // An exception, unlike a failed run, goes straight to the catch.
        if (result.end == EncodeEnd::failed && job.encoder.hardware()) {
            logger("convert")->warn("{} failed ({}); converting again with libx264", job.encoder.name, result.message);
            result = run_once(job, Encoder{}, source, part, watch);
        }
    } catch (const std::exception& error) {
        result = {EncodeEnd::failed, std::string("ffmpeg could not be run: ") + error.what()};
    }
    return result;
}

// `part` must exist, as file_size throws otherwise. The checks run from cheap to costly, and the
// first that fails gives the answer; nullopt means that none did.
std::optional<std::string> check_converted(const ConvertJob& job, const fs::path& part, bool decode) {
    const std::string path = platform::utf8_text(part);
    std::string why;
    const auto info = probe_file(*job.tools, path, static_cast<std::int64_t>(fs::file_size(part)), why);
    if (!info) return "The converted copy cannot be read back";
    if (info->video_streams != 1) return "The converted copy does not hold one video stream";
    if (info->height != job.plan.height)
        return "The converted copy is not " + std::to_string(job.plan.height) + " lines high";
    // One second of slack: for a plan of 5400 s, a copy of 5399.2 s passes and one of 5398.5 s is
    // reported as cut short.
    if (std::abs(info->duration - job.plan.duration) > 1.0)
        return "The converted copy lasts " + std::to_string(std::lround(info->duration)) + " s, not " +
               std::to_string(std::lround(job.plan.duration)) + " s";
    if (job.plan.audio_index >= 0 && info->audio.empty()) return "The converted copy has no sound";
    if (decode) {
        // -sseof -10 starts ten seconds before the end, and the null output discards the frames.
        // -xerror and "explode" make ffmpeg stop at faults it would otherwise conceal and play
        // past.
        const auto decoded = platform::run_child(
            job.tools->ffmpeg,
            {"-nostdin", "-hide_banner", "-v", "error", "-xerror", "-err_detect", "explode", "-sseof", "-10",
             "-protocol_whitelist", "file", "-i", file_url(path), "-f", "null", "-"},
            300s);
        const std::string faults = decoding_faults(decoded.error_output);
        // Both signs count: faults can be reported with an exit code of 0, so the text is examined
        // too, once the null muxer's lines are filtered out.
        if (decoded.exit_code != 0 || !faults.empty())
            return "The converted copy's last ten seconds do not decode: " + last_words(faults);
    }
    return std::nullopt;
}

}  // namespace wayfold::convert
