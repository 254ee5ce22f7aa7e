// Raw bytes into the server's request parser, then the guards and the router the way the
// application applies them: nothing may crash, and no route under /api may be reached by a path
// that the guards would not judge to be the API.
#include "core/json/records.hpp"
#include "fuzz_support.hpp"
#include "http/guard.hpp"
#include "http/router.hpp"

#include <boost/beast/http.hpp>

using namespace wayfold;
using namespace wayfold::http;

namespace {

// Built on the first call and kept for later inputs. Its handlers are placeholders: inputs are
// matched against the routes, but no handler is run.
const Router& api_router() {
    static const Router router = [] {
        Router r;
        const auto none = [](RequestContext&) -> Reply { return text_response(200, ""); };
        for (const char* pattern :
             {"/api/settings", "/api/settings/test/radarr", "/api/movies", "/api/movies/{movie_id:int}",
              "/api/shows/{series_id:int}/episodes", "/api/storage/disk", "/api/queue/start", "/api/health",
              "/assets/{path...}", "/{path...}"}) {
            r.root().blocking(Verb::get, pattern, none);
            r.root().blocking(Verb::post, pattern, none);
        }
        return r;
    }();
    return router;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, std::size_t size) {
    bhttp::request_parser<bhttp::string_body> parser;
    parser.header_limit(16 * 1024);
    parser.body_limit(64 * 1024);
    // Without eager, put would stop after the header and leave the body unread.
    parser.eager(true);
    boost::beast::error_code ec;
    parser.put(boost::asio::buffer(data, size), ec);
    // Tells the parser that no more bytes will come: it then either completes the message or sets
    // ec, and in the second case the input is dropped.
    if (!ec && !parser.is_done()) parser.put_eof(ec);
    if (ec || !parser.is_done()) return 0;
    const Request& request = parser.get();

    auto target = parse_target(request.target());
    (void)check_host(request, 7842);
    (void)check_single_origin(request);
    // These checks and headers take dev as a parameter, so each request is tried both ways.
    for (const bool dev : {false, true}) {
        (void)check_api_origin(request, 7842, dev);
        if (is_preflight(request)) (void)answer_preflight(request, dev);
        Response response = text_response(200, "");
        add_common_headers(request, true, dev, response.base());
    }
    // The guards above run even when the target cannot be parsed; the steps from here on need its
    // segments.
    if (!target) return 0;
    for (const std::string& segment : target->segments)
        if (segment == "." || segment == "..") fuzz::require(!target->canonical, "a dot segment counts as canonical");

    const Match match = api_router().match(request.method(), target->segments);
    if (!match.route) return 0;
    // A catch-all pattern may match other paths too, so the rule is checked only where the matched
    // pattern itself lies under /api/.
    if (match.route->pattern.starts_with("/api/"))
        fuzz::require(target->segments.front() == "api", "an /api route reached without an api first segment");
    RequestContext context(request, match.params, target->query);
    // A segment that matched may still be refused as a number: ValidationError is an accepted
    // answer, and its details must convert to JSON. Another kind of exception would escape and end
    // the run.
    for (const std::string& name : match.route->int_params) {
        try {
            context.path_int(name);
        } catch (const json::ValidationError& error) {
            (void)error.to_json();
        }
    }
    // A body refused with ValidationError is accepted in the same way.
    try {
        (void)context.body_json();
    } catch (const json::ValidationError&) {
    }
    (void)context.query_json();
    return 0;
}
