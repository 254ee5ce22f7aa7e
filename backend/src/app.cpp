/*
 * Builds the router for the whole application: the API groups, a health check and, if the context
 * has frontend files, the web interface. An asset request is checked by is_safe_relative before
 * FrontendFiles reads it, while the fallback answers with index.html. The frontend handlers hold a
 * reference to the files inside the context, so the context must outlive the router.
 */
#include "app.hpp"

#include "routers/routers.hpp"

#include <boost/json.hpp>

namespace wayfold {

namespace {

using http::Verb;

// Walks the path part by part and refuses it at the first bad one: "assets/a.js" passes, while
// "assets/../x" fails at its second part and "assets/" at the empty part after the slash.
bool is_safe_relative(std::string_view path) {
    if (path.empty()) return false;
    while (true) {
        const auto slash = path.find('/');
        const std::string_view part = path.substr(0, slash);
        if (part.empty() || part == "." || part == ".." || part.find('\\') != std::string_view::npos ||
            part.find('\0') != std::string_view::npos)
            return false;
        if (slash == std::string_view::npos) return true;
        path.remove_prefix(slash + 1);
    }
}

http::Response file_response(std::string content, std::string_view name) {
    return http::text_response(200, std::move(content), content_type_for(name));
}

void register_frontend(http::Router& router, const FrontendFiles& files) {
    router.root().blocking(Verb::get, "/assets/{path...}", [&files](http::RequestContext& cx) -> http::Reply {
        const std::string relative = "assets/" + std::string(cx.path_param("path"));
        if (!is_safe_relative(relative)) throw http::HttpError(404, "Not Found");
        auto content = files.read(relative);
        if (!content) throw http::HttpError(404, "Not Found");
        return file_response(std::move(*content), relative);
    });
    router.root().blocking(Verb::get, "/{path...}", [&files](http::RequestContext& cx) -> http::Reply {
        // An unknown API path must fail as such; otherwise its caller would get the page with
        // status 200.
        if (cx.path_param("path").starts_with("api/")) throw http::HttpError(404, "Not found");
        auto index = files.read("index.html");
        if (!index) throw http::HttpError(404, "Not Found");
        return file_response(std::move(*index), "index.html");
    });
}

}  // namespace

http::Router build_router(const AppContext& context) {
    http::Router router;
    routers::register_settings(router.group("/api/settings"), context);
    routers::register_movies(router.group("/api/movies"), context);
    routers::register_shows(router.group("/api/shows"), context);
    routers::register_plex(router.group("/api/plex"), context);
    routers::register_storage(router.group("/api/storage"), context);
    routers::register_queue(router.group("/api/queue"), context);
    routers::register_drive_care(router, context);
    router.root().blocking(Verb::get, "/api/health", [](http::RequestContext&) -> http::Reply {
        return http::json_response(boost::json::object{{"status", "ok"}});
    });
    // Without frontend files neither route is registered.
    if (context.frontend) register_frontend(router, *context.frontend);
    return router;
}

}  // namespace wayfold
