// GET and POST /api/settings: the whole AppConfig, read from and written to config.json.
#include "config.hpp"
#include "routers/routers.hpp"
#include "settings_rules.hpp"

namespace wayfold::routers {

using http::Verb;

namespace {

http::Reply save(const std::filesystem::path& config_path, services::FolderLinks& folder_links,
                 const AppConfig& config) {
    // Validation comes before the write, so settings with issues throw here and leave the saved
    // file as it was.
    if (auto issues = settings_issues(config); !issues.empty()) throw json::ValidationError(std::move(issues));
    save_config(config_path, config);
    // Reached only after the save returned, so a failed write notes nothing. An empty TV path is
    // passed over.
    if (!config.storage.tv_path.empty()) folder_links.note(config.storage.tv_path);
    return record_response(config);
}

}  // namespace

void register_settings(http::RouteGroup group, const AppContext& context) {
    // Copied so that both handlers own their path instead of referring to `context`. The POST
    // handler likewise keeps its own handle to the folder links, which must not be null because it
    // is dereferenced on each save.
    const std::filesystem::path config_path = context.config_path;
    group
        .blocking(
            Verb::get, "",
            [config_path](http::RequestContext&) -> http::Reply { return record_response(load_config(config_path)); })
        .doc("The saved settings (defaults when none are saved)", http::answer<AppConfig>(), {500});
    group
        .blocking<http::Body<AppConfig>>(
            Verb::post, "",
            [config_path, links = context.folder_links](http::RequestContext&, const AppConfig& config) -> http::Reply {
                return save(config_path, *links, config);
            })
        .doc("Save the settings whole", http::answer<AppConfig>("The saved settings"), {500});
    register_connection_tests(group, context);
}

}  // namespace wayfold::routers
