// Routes as data: method and path pattern to a handler that either blocks (run on the worker
// pool) or awaits (run on the event loop). Patterns are literal segments, typed parameters
// "{name}", and a final "{name...}" that takes the rest of the path.
#pragma once
#include "http/message.hpp"
#include "json/records.hpp"

#include <boost/asio/awaitable.hpp>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace wayfold::http {

using Params = std::vector<std::pair<std::string, std::string>>;

class RequestContext {
public:
    RequestContext(const Request& request, Params path_params, Params query)
        : request_(request), path_params_(std::move(path_params)), query_(std::move(query)) {}

    const Request& request() const { return request_; }
    const Params& query() const { return query_; }

    // The JSON body as a T; a missing, non-JSON or mismatching body throws json::ValidationError.
    template <class T>
    T body() const {
        return json::decode<T>(body_json(), "body");
    }
    // The query parameters as a T (values are texts, read with the lenient conversions).
    template <class T>
    T query_as() const {
        return json::decode<T>(query_json(), "query");
    }
    std::string_view path_param(std::string_view name) const;
    std::int64_t path_int(std::string_view name) const;  // 422 at ["path", name] when not an integer

    boost::json::value body_json() const;
    boost::json::value query_json() const;

private:
    const Request& request_;
    Params path_params_;
    Params query_;
};

enum class Exec { blocking, async };
using BlockingHandler = std::function<Reply(RequestContext&)>;
using AsyncHandler = std::function<boost::asio::awaitable<Reply>(RequestContext&)>;

struct Route {
    Verb method;
    std::string pattern;
    Exec exec;
    BlockingHandler blocking;
    AsyncHandler async;
};

class Router;

// Routes registered under a common prefix.
class RouteGroup {
public:
    RouteGroup(Router& router, std::string prefix) : router_(router), prefix_(std::move(prefix)) {}
    RouteGroup& blocking(Verb method, std::string_view pattern, BlockingHandler handler);
    RouteGroup& async(Verb method, std::string_view pattern, AsyncHandler handler);

private:
    Router& router_;
    std::string prefix_;
};

struct Match {
    const Route* route = nullptr;
    Params params;
    bool other_method = false;  // the path matched, but only for other methods
};

class Router {
public:
    void add(Route route) { routes_.push_back(std::move(route)); }
    RouteGroup group(std::string prefix) { return RouteGroup(*this, std::move(prefix)); }
    RouteGroup root() { return RouteGroup(*this, ""); }

    // First route in registration order whose pattern and method match the decoded segments.
    Match match(Verb method, const std::vector<std::string>& segments) const;

private:
    std::vector<Route> routes_;
};

// Splits a request target into its percent-decoded path segments and query pairs; nullopt when
// the target is not a valid origin-form path.
struct Target {
    std::vector<std::string> segments;
    std::string path;  // the raw path, without the query
    Params query;
};
std::optional<Target> parse_target(std::string_view target);

}  // namespace wayfold::http
