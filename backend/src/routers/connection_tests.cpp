// POST /api/settings/test/{radarr,sonarr,plex}: try a server with values that may not be saved
// yet. A server that cannot be reached answers 200 with connected false; the client is closed in
// every case. A host, port or base path that cannot name a server answers connected false with an
// error naming the field, for every server: the form can say what to mend.
#include "json/records.hpp"
#include "net/closing.hpp"
#include "net/errors.hpp"
#include "net/url.hpp"
#include "routers/routers.hpp"
#include "services/plex_client.hpp"
#include "services/radarr.hpp"
#include "services/sonarr.hpp"
#include "settings_rules.hpp"

#include <array>
#include <optional>

namespace wayfold::routers {

namespace asio = boost::asio;
namespace bj = boost::json;
using http::Verb;

// The fields of a Radarr or Sonarr test, the same for both.
struct ArrTestRequest {
    std::string host;
    std::int64_t port = 0;
    std::string api_key;
    // Not among the required fields; it starts out empty, which stands for no base path.
    std::string base_url;
    static constexpr std::array required_fields{std::string_view("host"), std::string_view("port"),
                                                std::string_view("api_key")};
};
BOOST_DESCRIBE_STRUCT(ArrTestRequest, (), (host, port, api_key, base_url))

struct PlexTestRequest {
    std::string host;
    std::int64_t port = 0;
    std::string token;
    static constexpr std::array required_fields{std::string_view("host"), std::string_view("port"),
                                                std::string_view("token")};
};
BOOST_DESCRIBE_STRUCT(PlexTestRequest, (), (host, port, token))

namespace {

// Text no request could carry is refused before any server is tried.
template <class T>
void check_request(const T& request) {
    // One exception carries every issue the check collected, each located under "body", so several
    // bad fields can be reported together.
    std::vector<json::Issue> issues;
    check_server_fields(request, bj::array{"body"}, issues);
    if (!issues.empty()) throw json::ValidationError(std::move(issues));
}

// The plain answer, without an error text; test_sonarr and test_plex use it for their yes or no.
http::Reply connected(bool flag) { return http::json_response(bj::object{{"connected", flag}}); }

// Answers nothing when the address is usable, otherwise the finished reply that the caller returns
// at once.
std::optional<http::Reply> invalid_field(const std::string& host, std::int64_t port, const std::string& base_url) {
    try {
        // The built address is dropped: the call is made for the exception it throws on a bad
        // host, port or base path. Other exceptions pass through.
        net::server_url(host, port, base_url);
        return std::nullopt;
    } catch (const net::InvalidUrlError& error) {
        return http::json_response(bj::object{{"connected", false}, {"error", error.what()}});
    }
}

// The coroutine holds a reference to the request, not a copy, so the caller must keep it alive
// until the reply is ready. An exception from check_request surfaces when the result is awaited,
// not at the call.
asio::awaitable<http::Reply> test_radarr(const ArrTestRequest& request, net::Timeouts timeouts) {
    check_request(request);
    // This comes before the client is built, so a bad address becomes an ordinary reply and no
    // connection is tried.
    if (auto refused = invalid_field(request.host, request.port, request.base_url)) co_return std::move(*refused);
    services::RadarrClient client(request.host, request.port, request.api_key, request.base_url, timeouts);
    // The lambda refers to the client, which lives in this coroutine's frame and so outlasts the
    // awaited call. Unlike the Sonarr and Plex clients, this one answers a whole object, which is
    // sent as it is.
    const bj::object result = co_await net::use_then_close(client, [&] { return client.test_connection(); });
    co_return http::json_response(result);
}

asio::awaitable<http::Reply> test_sonarr(const ArrTestRequest& request, net::Timeouts timeouts) {
    check_request(request);
    if (auto refused = invalid_field(request.host, request.port, request.base_url)) co_return std::move(*refused);
    services::SonarrClient client(request.host, request.port, request.api_key, request.base_url, timeouts);
    // The client answers a bare flag here, so connected wraps it in the object the form expects.
    co_return connected(co_await net::use_then_close(client, [&] { return client.test_connection(); }));
}

asio::awaitable<http::Reply> test_plex(const PlexTestRequest& request, net::Timeouts timeouts) {
    check_request(request);
    // A Plex request has no base path, so an empty one is checked and just the host and port can
    // be refused.
    if (auto refused = invalid_field(request.host, request.port, {})) co_return std::move(*refused);
    services::PlexClient client(request.host, request.port, request.token, timeouts);
    co_return connected(co_await net::use_then_close(client, [&] { return client.test_connection(); }));
}

}  // namespace

// Adds the three POST routes to the group. They share one documented answer shape but not one set
// of timeouts.
void register_connection_tests(http::RouteGroup group, const AppContext& context) {
    // "error" is described but not required, because replies made by connected leave it out.
    const bj::object result{{"type", "object"},
                            {"properties", bj::object{{"connected", bj::object{{"type", "boolean"}}},
                                                      {"error", bj::object{{"type", "string"}}}}},
                            {"required", bj::array{"connected"}}};
    // Timeouts set in the context replace both defaults. They are read once, at registration, so a
    // later change to the context does not reach these routes.
    const net::Timeouts arr = context.outside_timeouts.value_or(services::ARR_TIMEOUTS);
    const net::Timeouts plex = context.outside_timeouts.value_or(services::PLEX_TIMEOUTS);
    // The handlers run after this function has returned, so each lambda copies its timeouts
    // instead of referring to the locals.
    group
        .async<http::Body<ArrTestRequest>>(
            Verb::post, "/test/radarr",
            [arr](http::RequestContext&, const ArrTestRequest& request) { return test_radarr(request, arr); })
        .doc("Try a Radarr server with these values", http::answer_shaped(result));
    group
        .async<http::Body<ArrTestRequest>>(
            Verb::post, "/test/sonarr",
            [arr](http::RequestContext&, const ArrTestRequest& request) { return test_sonarr(request, arr); })
        .doc("Try a Sonarr server with these values", http::answer_shaped(result));
    group
        .async<http::Body<PlexTestRequest>>(
            Verb::post, "/test/plex",
            [plex](http::RequestContext&, const PlexTestRequest& request) { return test_plex(request, plex); })
        .doc("Try a Plex server with these values", http::answer_shaped(result));
}

}  // namespace wayfold::routers
