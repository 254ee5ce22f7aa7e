/*
 * Builds the router that ties the endpoint groups, the health and about answers, the API
 * description and the optional frontend together. The groups receive the shared context, while the
 * small routes here answer from values captured at registration. The description is filled in two
 * steps: its route is registered with an empty object, which gets its view of the routes once the
 * last one is in place, and the first request for it then produces the text. Frontend requests go
 * either to a checked path under assets/ or to index.html.
 */
#include "app/app.hpp"

#include "app/routers/routers.hpp"
#include "core/error_kinds.hpp"
#include "openapi/openapi.hpp"
#include "version.hpp"

#include <boost/describe.hpp>
#include <boost/json.hpp>

#include <array>
#include <charconv>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <string_view>

namespace wayfold {

namespace {

using http::Verb;
using routers::record_response;
namespace bj = boost::json;

// The type of status fixes its value, so a default-made record is already the complete answer.
struct HealthRecord {
    json::Const<"ok"> status;
    static constexpr std::array required_fields{std::string_view("status")};
};
BOOST_DESCRIBE_STRUCT(HealthRecord, (), (status))

struct AboutRecord {
    // Stays the first member: build_router fills the record by position with the demo flag alone
    // and leaves version at its default.
    bool demo = false;
    std::string version = WAYFOLD_VERSION;
    static constexpr std::array required_fields{std::string_view("demo"), std::string_view("version")};
};
BOOST_DESCRIBE_STRUCT(AboutRecord, (), (demo, version))

bool is_safe_relative(std::string_view path) {
    // Takes the path one segment at a time. "assets/js/app.js" passes; "assets//app.js" and
    // "assets/" fail on an empty segment, which also rules out a leading slash. A backslash is
    // refused because Windows reads it as a separator, so "a\..\b" would otherwise count as one
    // harmless name.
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

// The API's description, made on its first request rather than at start, where reading every
// route's records would take longer than the rest of the start-up together. It reads the routes in
// place: a router is moved, never copied or added to once built, and holds this in its own route.
struct Description {
    // A view that owns nothing: it is empty until build_router sets it, and the router's routes
    // must outlive it.
    std::span<const http::Route> routes;
    std::once_flag made;
    std::string text;

    // `request` names the port the backend listens on: the Host guard lets no other through.
    const std::string& get(const http::Request& request) {
        // A failure leaves it unmade: the request answers 500 and the next one tries again.
        std::call_once(
            made, [&] { text = bj::serialize(openapi::document(routes, WAYFOLD_VERSION, port_in_host(request))); });
        // Requests arriving together wait in call_once for the one making the text. It does not
        // change afterwards, so the reference can be read from several threads, and the first
        // successful request's port stays in it.
        return text;
    }

    static unsigned short port_in_host(const http::Request& request) {
        const std::string_view host = request[boost::beast::http::field::host];
        const std::string_view digits = host.substr(host.rfind(':') + 1);  // the whole Host without one
        unsigned short port = 0;
        std::from_chars(digits.data(), digits.data() + digits.size(), port);
        return port;
    }
};

http::Response file_response(std::string content, std::string_view name) {
    return http::text_response(200, std::move(content), content_type_for(name));
}

// The handlers keep a reference to the files, which belong to the AppContext: it must outlive the
// router.
void register_frontend(http::Router& router, const FrontendFiles& files) {
    router.root()
        .blocking(Verb::get, "/assets/{path...}",
                  [&files](http::RequestContext& cx) -> http::Reply {
                      // The route's parameter lacks the fixed part, so it is put back:
                      // "/assets/js/a.js" arrives as "js/a.js" and is read as "assets/js/a.js".
                      const std::string relative = "assets/" + std::string(cx.path_param("path"));
                      if (!is_safe_relative(relative)) throw NotFound("Not Found");
                      auto content = files.read(relative);
                      if (!content) throw NotFound("Not Found");
                      return file_response(std::move(*content), relative);
                  })
        .doc("A file of the web interface", http::answer_text("application/octet-stream", "The file"),
             {ErrorKind::not_found});
    router.root()
        .blocking(Verb::get, "/{path...}",
                  [&files](http::RequestContext& cx) -> http::Reply {
                      // An unknown API path must answer 404, or a client expecting JSON would get
                      // the page with status 200. The parameter has no leading slash, hence
                      // "api/".
                      if (cx.path_param("path").starts_with("api/")) throw NotFound("Not found");
                      auto index = files.read("index.html");
                      if (!index) throw NotFound("Not Found");
                      return file_response(std::move(*index), "index.html");
                  })
        .doc("The web interface's page, for every other path", http::answer_text("text/html", "The page"),
             {ErrorKind::not_found});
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
    router.root()
        .blocking(Verb::get, "/api/health",
                  [](http::RequestContext&) -> http::Reply { return record_response(HealthRecord{}); })
        .doc("Whether the backend answers", http::answer<HealthRecord>());
    router.root()
        .blocking(Verb::get, "/api/about",
                  [about = AboutRecord{context.demo}](http::RequestContext&) -> http::Reply {
                      return record_response(about);
                  })
        .doc("What the backend serves: demo is true for the demo library, and its version",
             http::answer<AboutRecord>());

    // Shared because the handler needs the same object that is completed below, and a once_flag
    // can be neither copied nor moved into it. The handler's copy keeps it alive after this
    // function returns.
    auto description = std::make_shared<Description>();
    router.root()
        .blocking(Verb::get, "/openapi.json",
                  [description](http::RequestContext& cx) -> http::Reply {
                      return http::text_response(200, description->get(cx.request()), "application/json");
                  })
        .doc("This API's description", http::answer_shaped(bj::object{{"type", "object"}}, "An OpenAPI 3.1 document"));
    router.root()
        .blocking(Verb::get, "/docs",
                  [](http::RequestContext&) -> http::Reply {
                      return http::text_response(200, std::string(openapi::docs_page()), "text/html; charset=utf-8");
                  })
        .doc("This API's description as a page", http::answer_text("text/html", "The page"));
    if (context.frontend) register_frontend(router, *context.frontend);
    // Every route is in place: the description lists them all, itself included.
    description->routes = router.routes();
    return router;
}

}  // namespace wayfold
