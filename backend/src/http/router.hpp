// Routes as data: method and path pattern to a handler that either blocks (run on the worker
// pool) or awaits (run on the event loop). Patterns are literal segments, parameters "{name}",
// integer parameters "{name:int}", and a final "{name...}" that takes the rest of the path.
#pragma once
#include "core/json/records.hpp"
#include "http/message.hpp"
#include "http/route_doc.hpp"

#include <boost/asio/awaitable.hpp>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

namespace wayfold::http {

using Params = std::vector<std::pair<std::string, std::string>>;

class RequestContext {
public:
    RequestContext(const Request& request, Params path_params, Params query, ClientGone gone = {})
        : request_(request), path_params_(std::move(path_params)), query_(std::move(query)), gone_(std::move(gone)) {}

    const Request& request() const { return request_; }
    bool client_gone() const { return gone_ && gone_->load(std::memory_order_relaxed); }

    std::string_view path_param(std::string_view name) const;
    std::int64_t path_int(std::string_view name) const;  // 422 at ["path", name] when not an integer

    // The JSON body; a missing or non-JSON body throws json::ValidationError.
    boost::json::value body_json() const;
    // The query parameters as an object of texts, the last repetition of a name winning.
    boost::json::value query_json() const;

private:
    const Request& request_;
    Params path_params_;
    Params query_;
    ClientGone gone_;
};

// What a route takes beside its path, declared at registration and decoded by the layer before the
// handler runs, so a mismatch is refused with 422 before any work. The handler receives the records
// as further arguments, in the order declared.
template <class T>
struct Query {
    using type = T;
    static T decode(const RequestContext& cx) { return json::decode<T>(cx.query_json(), "query"); }
    static InputDoc doc() { return {InputDoc::Place::query, &schema_of<T>, &record_members<T>}; }
};
template <class T>
struct Body {
    using type = T;
    static T decode(const RequestContext& cx) { return json::decode<T>(cx.body_json(), "body"); }
    static InputDoc doc() { return {InputDoc::Place::body, &schema_of<T>, nullptr}; }
};

// One piece of a route pattern between slashes, as parsed when the route is registered.
struct Segment {
    enum class Kind { literal, param, int_param, rest };
    Kind kind;
    std::string text;  // the literal, or the parameter's name

    bool is_param() const { return kind != Kind::literal; }
};

// "/api/shows/{series_id:int}/episodes" to its segments. A pattern that starts without "/", has an
// empty segment, a malformed or repeated parameter, an unknown type or a rest parameter before the
// end throws std::invalid_argument naming the pattern and the fault.
std::vector<Segment> parse_pattern(std::string_view pattern);

enum class Exec { blocking, async };
using BlockingHandler = std::function<Reply(RequestContext&)>;
using AsyncHandler = std::function<boost::asio::awaitable<Reply>(RequestContext&)>;

struct Route {
    Verb method;
    std::string pattern;  // as registered, for messages
    std::vector<Segment> segments;
    Exec exec;
    BlockingHandler blocking;
    AsyncHandler async;
    std::vector<std::string> int_params;  // the integer parameters' names, checked before the handler runs
    std::vector<InputDoc> inputs;         // the declared Query<T> and Body<T>, in order
    RouteDoc doc;
};

class Router;

// Routes registered under a common prefix. The handler is called as handler(cx, inputs...), one
// decoded record per declared input: blocking<Query<Paging>>(Verb::get, "", handler). doc() then
// describes the route just registered for the API's description.
class RouteGroup {
public:
    RouteGroup(Router& router, std::string prefix) : router_(router), prefix_(std::move(prefix)) {}

    template <class... Inputs, class Handler>
    RouteGroup& blocking(Verb method, std::string_view pattern, Handler handler) {
        add(method, pattern, BlockingHandler([handler = std::move(handler)](RequestContext& cx) -> Reply {
                std::tuple<typename Inputs::type...> inputs{Inputs::decode(cx)...};
                return std::apply([&](auto&... input) { return handler(cx, input...); }, inputs);
            }));
        return declare_inputs({Inputs::doc()...});
    }
    template <class... Inputs, class Handler>
    RouteGroup& async(Verb method, std::string_view pattern, Handler handler) {
        add(method, pattern,
            AsyncHandler([handler = std::move(handler)](RequestContext& cx) -> boost::asio::awaitable<Reply> {
                // Held in this frame: the handler's coroutine keeps references to them.
                std::tuple<typename Inputs::type...> inputs{Inputs::decode(cx)...};
                auto reply = std::apply([&](auto&... input) { return handler(cx, input...); }, inputs);
                co_return co_await std::move(reply);
            }));
        return declare_inputs({Inputs::doc()...});
    }

    RouteGroup& doc(std::string summary, Answer answer, std::vector<ErrorKind> errors = {});

private:
    RouteGroup& declare_inputs(std::vector<InputDoc> inputs);
    RouteGroup& add(Verb method, std::string_view pattern, BlockingHandler handler);
    RouteGroup& add(Verb method, std::string_view pattern, AsyncHandler handler);

    Router& router_;
    std::string prefix_;
};

struct Match {
    const Route* route = nullptr;
    Params params;
    bool other_method = false;  // the path matched, but only for other methods
};

// Moved, never copied: a route may read the table it lies in.
class Router {
public:
    Router() = default;
    Router(Router&&) = default;
    Router& operator=(Router&&) = default;
    Router(const Router&) = delete;
    Router& operator=(const Router&) = delete;

    void add(Route route) { routes_.push_back(std::move(route)); }
    Route& last() { return routes_.back(); }
    RouteGroup group(std::string prefix) { return RouteGroup(*this, std::move(prefix)); }
    RouteGroup root() { return RouteGroup(*this, ""); }

    // First route in registration order whose pattern and method match the decoded segments.
    Match match(Verb method, const std::vector<std::string>& segments) const;
    const std::vector<Route>& routes() const { return routes_; }

private:
    std::vector<Route> routes_;
};

// Splits a request target into its percent-decoded path segments and query pairs; nullopt when
// the target is not a valid origin-form path.
struct Target {
    std::vector<std::string> segments;
    std::string path;  // the raw path, without the query
    Params query;
    // No "." or ".." segment and no percent-encoded letter, digit or "-._~": the spelling every
    // client uses. Another spelling of a path can only be meant to slip past a check.
    bool canonical = true;
};
std::optional<Target> parse_target(std::string_view target);

}  // namespace wayfold::http
