// One conversion run: ffmpeg writing the copy under its part name, followed through its progress,
// ended at once when asked, and the result checked with ffprobe before anyone renames it.
#pragma once
#include "core/config.hpp"
#include "services/convert/conversion_plan.hpp"
#include "services/convert/ffmpeg_tools.hpp"

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace wayfold::convert {

// What a batch converts an item with.
struct ConvertJob {
    std::shared_ptr<const Tools> tools;
    ConversionPlan plan;
    Encoder encoder;
    ConvertPreset preset = ConvertPreset::veryfast;
};

struct EncodeProgress {
    double done = 0;   // seconds of the source converted
    double speed = 0;  // times real time; 0 before ffmpeg tells it
};

enum class EncodeEnd { done, stopped, failed, shutdown };

struct EncodeResult {
    EncodeEnd end = EncodeEnd::failed;
    std::string message;  // failed: why
};

// What the run asks of its caller, on threads of the run's own.
struct EncodeWatch {
    std::function<void(const EncodeProgress&)> progress;
    // Asked five times a second, from a thread of the run's own: end ffmpeg now with that end.
    std::function<std::optional<EncodeEnd>()> interrupt;
};

// Blocking: converts `source` into `part`, which the caller removes on any end but done. A hardware encode
// that fails is tried once more with libx264.
EncodeResult encode(const ConvertJob& job, const std::string& source, const std::filesystem::path& part,
                    const EncodeWatch& watch);

// Blocking: why the converted file at `part` is not the copy the plan asked for; nullopt when it is.
// With `decode`, its last ten seconds are decoded too.
std::optional<std::string> check_converted(const ConvertJob& job, const std::filesystem::path& part, bool decode);

// The interrupted item's message in a batch's record.
inline constexpr std::string_view CONVERSION_INTERRUPTED =
    "Interrupted: the backend stopped during this conversion; resuming starts it over";

}  // namespace wayfold::convert
