// POST /api/settings/test/{radarr,sonarr,plex}: try a server with values that may not be saved
// yet; POST /api/settings/check/{radarr,sonarr,plex} tries it the same way and says why it failed
// for every server, with the certificate when that is why. A server that cannot be reached answers 200 with connected
// false; the client is closed in every case. Values that could not be saved (a host, port or base path that cannot name
// a server, a key no request could carry) are refused with 422 naming the field, and no connection is tried; a pasted
// address is split as the save splits it.
#include "app/routers/routers.hpp"
#include "core/json/records.hpp"
#include "net/closing.hpp"
#include "net/errors.hpp"
#include "net/url.hpp"
#include "services/plex_client.hpp"
#include "services/radarr.hpp"
#include "services/settings_rules.hpp"
#include "services/sonarr.hpp"

#include <array>
#include <optional>

namespace wayfold::routers {

namespace asio = boost::asio;
namespace bj = boost::json;
using http::Verb;

// The fields of a Radarr or Sonarr test: a server's settings, of which only base_url may be left out.
struct ArrTestRequest : ArrConfig {
    static constexpr std::array required_fields{std::string_view("host"), std::string_view("port"),
                                                std::string_view("api_key")};
};
BOOST_DESCRIBE_STRUCT(ArrTestRequest, (ArrConfig), ())

struct PlexTestRequest : PlexConfig {
    static constexpr std::array required_fields{std::string_view("host"), std::string_view("port"),
                                                std::string_view("token")};
};
BOOST_DESCRIBE_STRUCT(PlexTestRequest, (PlexConfig), ())

namespace {

using services::ConnectionResult;

// The request as the settings would save it; throws json::ValidationError (422) before any server
// is tried.
template <class T>
T checked(T request) {
    std::vector<json::Issue> issues;
    // The settings may leave a server unset; a test needs one to try.
    if (request.host.empty())
        issues.push_back({"value_error", bj::array{"body", "host"}, "Value error, a host is needed to try the server",
                          bj::string()});
    services::check_server(request, bj::array{"body"}, issues);
    if (!issues.empty()) throw json::ValidationError(std::move(issues));
    return request;
}

// A backstop behind the rules above, which refuse all that the URL is refused for: answered as
// not connected, with the field named.
std::optional<ConnectionResult> invalid_field(const std::string& host, std::int64_t port, const std::string& base_url) {
    try {
        net::server_url(host, port, base_url);
        return std::nullopt;
    } catch (const net::InvalidUrlError& error) {
        return ConnectionResult{false, error.what(), std::nullopt};
    }
}

// What a test route answers: the client's own test as the route has always answered it (`says_why`:
// with its reason), or the check that gives every server's reason in words a person can act on.
enum class Answer { test, test_without_reason, check };

net::Tls tls_of(const auto& request) { return {request.https, request.certificate_sha256}; }

template <class Client>
asio::awaitable<ConnectionResult> test_arr(const ArrTestRequest& posted, net::Timeouts timeouts, Answer answer) {
    const ArrTestRequest request = checked(posted);
    if (auto refused = invalid_field(request.host, request.port, request.base_url)) co_return std::move(*refused);
    Client client(request.host, request.port, request.api_key, request.base_url, timeouts, tls_of(request));
    ConnectionResult result = co_await net::use_then_close(
        client, [&] { return answer == Answer::check ? client.check_connection() : client.test_connection(); });
    if (answer == Answer::test_without_reason) result = {result.connected, std::nullopt, std::nullopt};
    co_return result;
}

asio::awaitable<ConnectionResult> test_plex(const PlexTestRequest& posted, net::Timeouts timeouts, Answer answer) {
    const PlexTestRequest request = checked(posted);
    if (auto refused = invalid_field(request.host, request.port, {})) co_return std::move(*refused);
    services::PlexClient client(request.host, request.port, request.token, timeouts, services::PLEX_ID_BUDGET,
                                tls_of(request));
    if (answer == Answer::check)
        co_return co_await net::use_then_close(client, [&] { return client.check_connection(); });
    co_return ConnectionResult{co_await net::use_then_close(client, [&] { return client.test_connection(); }),
                               std::nullopt, std::nullopt};
}

// `test` answers a Request with its ConnectionResult.
template <class Request, class Test>
void register_test(http::RouteGroup& group, std::string_view path, std::string summary, Test test) {
    group
        .async<http::Body<Request>>(
            Verb::post, path,
            [test](http::RequestContext&, const Request& request) -> asio::awaitable<http::Reply> {
                co_return record_response(co_await test(request));
            })
        .doc(std::move(summary), http::answer<ConnectionResult>());
}

template <class Client>
void register_arr_test(http::RouteGroup& group, std::string_view path, std::string summary, net::Timeouts timeouts,
                       Answer answer) {
    register_test<ArrTestRequest>(group, path, std::move(summary), [timeouts, answer](const ArrTestRequest& request) {
        return test_arr<Client>(request, timeouts, answer);
    });
}

void register_plex_test(http::RouteGroup& group, std::string_view path, std::string summary, net::Timeouts timeouts,
                        Answer answer) {
    register_test<PlexTestRequest>(group, path, std::move(summary), [timeouts, answer](const PlexTestRequest& request) {
        return test_plex(request, timeouts, answer);
    });
}

}  // namespace

void register_connection_tests(http::RouteGroup group, const AppContext& context) {
    const net::Timeouts arr = context.outside_timeouts.value_or(services::ARR_TIMEOUTS);
    const net::Timeouts plex = context.outside_timeouts.value_or(services::PLEX_TIMEOUTS);
    // Sonarr's and Plex's test answers say only whether they connected; the checks say why not.
    register_arr_test<services::RadarrClient>(group, "/test/radarr", "Try a Radarr server with these values", arr,
                                              Answer::test);
    register_arr_test<services::SonarrClient>(group, "/test/sonarr", "Try a Sonarr server with these values", arr,
                                              Answer::test_without_reason);
    register_plex_test(group, "/test/plex", "Try a Plex server with these values", plex, Answer::test_without_reason);
    register_arr_test<services::RadarrClient>(
        group, "/check/radarr", "Try a Radarr server with these values and say why it fails", arr, Answer::check);
    register_arr_test<services::SonarrClient>(
        group, "/check/sonarr", "Try a Sonarr server with these values and say why it fails", arr, Answer::check);
    register_plex_test(group, "/check/plex", "Try a Plex server with these values and say why it fails", plex,
                       Answer::check);
}

}  // namespace wayfold::routers
