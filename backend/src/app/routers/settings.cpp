// GET and POST /api/settings: the whole AppConfig, read from and written to config.json.
#include "app/routers/routers.hpp"
#include "services/settings_rules.hpp"

namespace wayfold::routers {

using http::Verb;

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
    register_connection_tests(group, context);
}

}  // namespace wayfold::routers
