/*
 * Turns one request into one reply. handle() decodes the target once, then runs the guards in a
 * fixed order, and the first refusal becomes the reply; only a request that passes them and is no
 * preflight goes on to route(). There the router picks the handler, and what the handler throws is
 * mapped to a status. Whichever branch made the reply, the common headers are added last. The
 * guards compare with port_, so set_port() must come before the first request.
 */
#include "http/application.hpp"

#include "core/async.hpp"
#include "core/error_kinds.hpp"
#include "core/json/records.hpp"
#include "core/logging.hpp"
#include "http/error_answer.hpp"
#include "http/guard.hpp"

#include <boost/asio/use_awaitable.hpp>

namespace wayfold::http {

namespace asio = boost::asio;

namespace {

// Judged on the decoded path the router matches, so no spelling of a path reaches the API
// unguarded; a target that cannot be read, or is spelt unusually, is guarded as if it were the API.
bool is_api(const std::optional<Target>& target) {
    // The missing target is tested first because the other tests read it. front() has a segment to
    // return, as parse_target gives even "/" one empty segment.
    return !target || !target->canonical || target->segments.front() == "api";
}

asio::awaitable<Reply> run_route(const Route& route, RequestContext& context, const asio::any_io_executor& pool) {
    // The value is dropped: the call is made for its ValidationError, so that a malformed integer
    // is answered with 422 before the handler runs.
    for (const std::string& name : route.int_params) context.path_int(name);
    if (route.exec == Exec::async) co_return co_await route.async(context);
    co_return co_await run_blocking(pool, [&] { return route.blocking(context); });
}

}  // namespace

asio::awaitable<Reply> Application::route(const Request& request, std::optional<Target> target, ClientGone gone) const {
    if (!target) co_return error_response(400, "Invalid request target");
    if (!target->canonical) co_return error_response(400, "Request path not in its plain form");
    const Match match = router_.match(request.method(), target->segments);
    if (!match.route)
        co_return match.other_method ? error_response(405, "Method Not Allowed") : error_response(404, "Not Found");

    // Only the query is moved out, as the log lines below still read target->path.
    RequestContext context(request, match.params, std::move(target->query), std::move(gone));
    std::exception_ptr failure;
    try {
        co_return co_await run_route(*match.route, context, pool_);
    } catch (const json::ValidationError& error) {
        co_return json_response(error.to_json(), 422);
    } catch (const Error& error) {
        co_return error_answer(error);
    } catch (...) {
        // Kept so that the rethrow below can tell exceptions with a what() text from those
        // without.
        failure = std::current_exception();
    }
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception& error) {
        logger("main")->error("Exception in {} {}: {}", std::string(request.method_string()), std::string(target->path),
                              error.what());
    } catch (...) {
        logger("main")->error("Unknown exception in {} {}", std::string(request.method_string()),
                              std::string(target->path));
    }
    co_return text_response(500, "Internal Server Error");
}

asio::awaitable<Reply> Application::handle(const Request& request, ClientGone gone) const {
    auto target = parse_target(request.target());
    // Taken before target is moved into route(), since the headers need it afterwards.
    const bool api = is_api(target);
    Reply reply;
    // check_single_origin has to precede check_api_origin, which looks at one Origin field only.
    if (auto refused = check_host(request, port_)) {
        reply = std::move(*refused);
    } else if (auto repeated = check_single_origin(request)) {
        reply = std::move(*repeated);
    } else if (auto cross_site = api ? check_api_origin(request, port_, dev_) : std::nullopt) {
        reply = std::move(*cross_site);
    } else if (is_preflight(request)) {
        reply = answer_preflight(request, dev_);
    } else {
        reply = co_await route(request, std::move(target), std::move(gone));
    }
    std::visit(
        [&](auto& r) {
            if constexpr (std::is_same_v<std::decay_t<decltype(r)>, Response>)
                add_common_headers(request, api, dev_, r.base());
            else
                add_common_headers(request, api, dev_, r.headers);
        },
        reply);
    co_return reply;
}

}  // namespace wayfold::http
