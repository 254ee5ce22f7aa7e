/*
 * Binds one quality and one set of settings to the ffmpeg tools found at construction, then
 * answers for each file. The constructor records why conversion is impossible instead of throwing,
 * and plan() and plan_from() turn that reason into a refusal. Both otherwise end in
 * plan_conversion, one from a probe of the file, the other from a media summary.
 */
#include "services/convert/converter.hpp"

namespace wayfold::convert {

Converter::Converter(std::shared_ptr<FfmpegTools> service, const StorageConfig& storage, Quality quality)
    : service_(std::move(service)), quality_(quality), preset_(storage.convert_preset) {
    choices_.audio_language = storage.audio_language;
    tools_ = service_->tools(storage.ffmpeg_path, unavailable_);
    if (tools_) {
        encoder_ = tools_->encoder(storage.software_encoder_only);
        choices_.tone_mapping = tools_->tone_mapping;
        // Tools without an encoder still count as unusable for planning, so the plan methods test
        // both.
        if (!encoder_) unavailable_ = "no software H.264 encoder works with this ffmpeg";
    }
}

ConversionPlan Converter::unavailable(std::int64_t size) const {
    ConversionPlan plan;
    plan.action = ConversionAction::refused;
    plan.source_bytes = plan.estimated_bytes = size;
    plan.message = no_ffmpeg_message(unavailable_);
    return plan;
}

ConversionPlan Converter::plan(const std::string& src, const platform::PathInfo& source) const {
    if (!tools_ || !encoder_) return unavailable(source.size);
    std::string why;
    const auto info = service_->probe(*tools_, src, source, why);
    if (!info) {
        ConversionPlan plan = unavailable(source.size);
        // The refusal is reused for its sizes; the probe's own reason replaces the one about
        // ffmpeg.
        plan.message = why;
        return plan;
    }
    return plan_conversion(*info, source.size, quality_, choices_);
}

ConversionPlan Converter::plan_from(const services::MediaSummary& summary) const {
    if (!tools_ || !encoder_) return unavailable(summary.size_bytes);
    return plan_conversion(media_from_summary(summary), summary.size_bytes, quality_, choices_);
}

bool Converter::holds_conversion(const std::string& path, const platform::PathInfo& there,
                                 const ConversionPlan& plan) const {
    // No encoder is needed here, as the file is only read. An empty file is never the finished
    // copy, so it is not probed.
    if (!tools_ || there.size == 0) return false;
    std::string why;
    const auto info = service_->probe(*tools_, path, there, why);
    return info && made_by(*info, plan);
}

// Dereferences the encoder, so pass only a plan that converts: those are made only when an encoder
// was found.
ConvertJob Converter::job(const ConversionPlan& plan) const { return {tools_, plan, *encoder_, preset_}; }

}  // namespace wayfold::convert
