// The ffmpeg and ffprobe a conversion uses: found once for each setting, with the version, the
// H.264 encoders that work here and whether HDR can be brought to SDR; and each source's facts,
// kept by path, size and modification time.
#pragma once
#include "core/platform/copy_file.hpp"
#include "services/convert/conversion_plan.hpp"
#include "services/convert/media_info.hpp"

#include <boost/describe.hpp>

#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

namespace wayfold::convert {

// The answer of GET /api/settings/ffmpeg and of its test.
struct FfmpegStatus {
    bool available = false;
    std::optional<std::string> message;  // why it cannot be used
    std::optional<std::string> version;
    std::string ffmpeg;                  // the program used, or the setting when none was found
    std::vector<std::string> encoders;   // the H.264 encoders whose test encode worked, in the order tried
    std::optional<std::string> encoder;  // the one conversions use
    bool tone_mapping = false;           // HDR sources can be brought to SDR
};
BOOST_DESCRIBE_STRUCT(FfmpegStatus, (), (available, message, version, ffmpeg, encoders, encoder, tone_mapping))

struct Tools {
    std::filesystem::path ffmpeg, ffprobe;
    std::string version;
    std::vector<Encoder> working;  // hardware ones first, libx264 last when it works
    bool tone_mapping = false;

    // The first that works; the software one alone when asked.
    std::optional<Encoder> encoder(bool software_only) const;
};

// Thread-safe; each call may block for seconds (the test encodes, the first time).
class FfmpegTools {
public:
    // The tools `setting` names (empty: ffmpeg on the PATH), or nullopt with the reason in `why`.
    std::shared_ptr<const Tools> tools(const std::string& setting, std::string& why);
    FfmpegStatus status(const std::string& setting, bool software_only);

    // The source's facts, from the cache while its size and time are unchanged.
    std::optional<MediaInfo> probe(const Tools& tools, const std::string& path, const platform::PathInfo& source,
                                   std::string& why);

private:
    std::mutex mutex_;  // held through a first look, which takes seconds
    std::map<std::string, std::shared_ptr<const Tools>> found_;
    std::mutex probe_mutex_;  // by setting; what failed is tried again
    std::map<std::tuple<std::string, std::int64_t, std::int64_t>, MediaInfo> probed_;
};

// Blocking: ffprobe's facts of a file, uncached; nullopt with the reason in `why`.
std::optional<MediaInfo> probe_file(const Tools& tools, const std::string& path, std::int64_t size, std::string& why);

// Whether the file ffprobe describes is the copy `plan` makes: what a conversion renamed into place
// under a name the file as it is may also have (an .mkv converted to .mkv).
bool made_by(const MediaInfo& copy, const ConversionPlan& plan);

// The message when a batch asks for a conversion and the tools cannot be used.
std::string no_ffmpeg_message(const std::string& why);

}  // namespace wayfold::convert
