// GET and POST /api/settings: the whole AppConfig, read from and written to config.json.
#include "app/routers/routers.hpp"
#include "services/settings_rules.hpp"

#include <array>
#include <string_view>

namespace wayfold::routers {

using http::Verb;

// The body of POST /api/settings/test/ffmpeg: the storage settings that name it, saved or not.
struct FfmpegTestRequest {
    std::string ffmpeg_path;
    bool software_encoder_only = false;
    static constexpr std::array path_fields{std::string_view("ffmpeg_path")};
};
BOOST_DESCRIBE_STRUCT(FfmpegTestRequest, (), (ffmpeg_path, software_encoder_only))

namespace {

// The answer is the record as saved: a server address pasted whole is saved split into its fields.
http::Reply save(services::SettingsStore& settings, services::FolderLinks& folder_links, const AppConfig& posted) {
    const AppConfig config = services::settings_to_save(posted);
    settings.save(config);
    if (!config.storage.tv_path.empty()) folder_links.note(config.storage.tv_path);
    return record_response(config);
}

}  // namespace

void register_settings(http::RouteGroup group, const AppContext& context) {
    group
        .blocking(Verb::get, "",
                  [settings = context.settings](http::RequestContext&) -> http::Reply {
                      return record_response(*settings->current());
                  })
        .doc("The saved settings (defaults when none are saved)", http::answer<AppConfig>(), {ErrorKind::disk});
    group
        .blocking<http::Body<AppConfig>>(Verb::post, "",
                                         [settings = context.settings, links = context.folder_links](
                                             http::RequestContext&, const AppConfig& config) -> http::Reply {
                                             return save(*settings, *links, config);
                                         })
        .doc("Save the settings whole",
             http::answer<AppConfig>("The settings as saved: a host given as a whole address "
                                     "(\"http://nas:7878/radarr\") is saved as its host, port and base_url"),
             {ErrorKind::disk});
    // Blocking: the first look at an ffmpeg runs a test encode with each H.264 encoder it lists.
    group
        .blocking(Verb::get, "/ffmpeg",
                  [settings = context.settings, ffmpeg = context.ffmpeg](http::RequestContext&) -> http::Reply {
                      const StorageConfig storage = settings->current()->storage;
                      return record_response(ffmpeg->status(storage.ffmpeg_path, storage.software_encoder_only));
                  })
        .doc("The ffmpeg the saved settings convert with: its version, the H.264 encoders that work, the one in use",
             http::answer<convert::FfmpegStatus>());
    group
        .blocking<http::Body<FfmpegTestRequest>>(
            Verb::post, "/test/ffmpeg",
            [ffmpeg = context.ffmpeg](http::RequestContext&, const FfmpegTestRequest& request) -> http::Reply {
                return record_response(ffmpeg->status(request.ffmpeg_path, request.software_encoder_only));
            })
        .doc("Try an ffmpeg that may not be saved yet", http::answer<convert::FfmpegStatus>());
    register_connection_tests(group, context);
}

}  // namespace wayfold::routers
