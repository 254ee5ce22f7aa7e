// What one check or batch converts with: the quality asked, the tools and the settings of the
// moment, and each item's plan worked out from its source.
#pragma once
#include "core/config.hpp"
#include "core/platform/copy_file.hpp"
#include "services/convert/encode.hpp"
#include "services/convert/ffmpeg_tools.hpp"

#include <boost/describe.hpp>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace wayfold::convert {

class Converter {
public:
    // Blocking: finds the tools the first time. Never fails: without them, every item is refused
    // with the reason.
    Converter(std::shared_ptr<FfmpegTools> service, const StorageConfig& storage, Quality quality);

    Quality quality() const { return quality_; }

    // Blocking (ffprobe, unless cached). The source must be there.
    ConversionPlan plan(const std::string& src, const platform::PathInfo& source) const;
    // From what the media server read of the file, while the file itself cannot be read.
    ConversionPlan plan_from(const services::MediaSummary& summary) const;
    // Blocking: whether the file at `path` is the copy `plan` makes.
    bool holds_conversion(const std::string& path, const platform::PathInfo& there, const ConversionPlan& plan) const;
    // The job for an item whose plan converts it.
    ConvertJob job(const ConversionPlan& plan) const;

private:
    // Every file's plan when the tools cannot be used.
    ConversionPlan unavailable(std::int64_t size) const;

    std::shared_ptr<FfmpegTools> service_;
    Quality quality_;
    std::shared_ptr<const Tools> tools_;
    std::string unavailable_;  // why tools_ is empty
    std::optional<Encoder> encoder_;
    ConvertPreset preset_;
    ConvertChoices choices_;
};

}  // namespace wayfold::convert
