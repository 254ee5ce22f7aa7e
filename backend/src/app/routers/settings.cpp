// GET and POST /api/settings: the whole AppConfig, read from and written to config.json.
#include "app/routers/routers.hpp"
#include "services/settings_rules.hpp"

namespace wayfold::routers {

using http::Verb;

namespace {

http::Reply save(services::SettingsStore& settings, services::FolderLinks& folder_links, const AppConfig& config) {
    // Checked before anything is written: one issue is enough to refuse the whole config, and the
    // saved settings stay as they were.
    if (auto issues = services::settings_issues(config); !issues.empty())
        throw json::ValidationError(std::move(issues));
    settings.save(config);
    // Noted only once the save has gone through, so a save that throws leaves no note of an
    // unsaved folder. Deleting files later asks FolderLinks, through was_link, about the saved
    // path; an empty path means no TV folder and is passed over.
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
        .doc("Save the settings whole", http::answer<AppConfig>("The saved settings"), {ErrorKind::disk});
    // Adds the tests to this same group, so they share its prefix.
    register_connection_tests(group, context);
}

}  // namespace wayfold::routers
