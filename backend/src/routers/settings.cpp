// GET and POST /api/settings: the whole AppConfig, read from and written to config.json.
#include "config.hpp"
#include "routers/routers.hpp"

namespace wayfold::routers {

using http::Verb;

void register_settings(http::RouteGroup group, const AppContext& context) {
    const std::filesystem::path config_path = context.config_path;
    group.blocking(Verb::get, "", [config_path](http::RequestContext&) -> http::Reply {
        return record_response(load_config(config_path));
    }).doc("The saved settings (defaults when none are saved)", http::answer<AppConfig>(), {500});
    group.blocking<http::Body<AppConfig>>(Verb::post, "",
                                          [config_path](http::RequestContext&, const AppConfig& config) -> http::Reply {
                                              save_config(config_path, config);
                                              return record_response(config);
                                          })
        .doc("Save the settings whole", http::answer<AppConfig>("The saved settings"), {500});
    register_connection_tests(group, context);
}

}  // namespace wayfold::routers
