/*
 * Parses route patterns at registration and matches decoded request paths against them. A
 * RouteGroup joins its prefix to each pattern and adds the route, whose inputs and documentation
 * are then attached to the route added last. For a request, parse_target yields decoded segments
 * and query, Router::match picks a route and its parameters, and RequestContext hands these to the
 * handler. Malformed patterns throw std::invalid_argument at registration; malformed client input
 * throws json::ValidationError.
 */
#include "http/router.hpp"

#include "core/text.hpp"

#include <boost/json.hpp>
#include <boost/url/parse.hpp>
#include <boost/url/url_view.hpp>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <stdexcept>

namespace wayfold::http {

namespace bj = boost::json;

std::string_view RequestContext::path_param(std::string_view name) const {
    for (const auto& [key, value] : path_params_)
        if (key == name) return value;
    // An unknown name reads the same as an empty value.
    return {};
}

std::int64_t RequestContext::path_int(std::string_view name) const {
    const std::string_view text = path_param(name);
    std::string type, msg;
    // lenient_int fills type and msg when it finds no integer; they go into the error with the
    // place, for example ["path", "id"].
    if (auto value = json::lenient_int(bj::string(text), type, msg)) return *value;
    throw json::ValidationError({{type, bj::array{"path", bj::string(name)}, msg, bj::string(text)}});
}

namespace {

bool is_json_content_type(std::string_view value) {
    // Parameters after ";" do not count, and find() returning npos keeps the whole value.
    // "Application/JSON ; charset=utf-8" becomes "application/json" once the blank before the ";"
    // is dropped below.
    std::string media = text::ascii_lower(value.substr(0, value.find(';')));
    while (!media.empty() && media.back() == ' ') media.pop_back();
    return media == "application/json" || (media.starts_with("application/") && media.ends_with("+json"));
}

[[noreturn]] void body_error(std::string type, std::string msg, bj::array loc, bj::value input) {
    throw json::ValidationError({{std::move(type), std::move(loc), std::move(msg), std::move(input)}});
}

}  // namespace

bj::value RequestContext::body_json() const {
    const std::string& body = request_.body();
    // Tested before the content type, so an empty body is reported as missing whatever type it
    // claims.
    if (body.empty()) body_error("missing", "Field required", {"body"}, nullptr);
    // An absent Content-Type reads as an empty string and is therefore refused too.
    if (!is_json_content_type(request_[bhttp::field::content_type]))
        body_error("model_attributes_type", "Input should be a valid dictionary or object to extract fields from",
                   {"body"}, bj::string(body));
    boost::system::error_code ec;
    bj::value value = bj::parse(body, ec);
    if (ec) body_error("json_invalid", "JSON decode error", {"body", 0}, bj::object{{"error", ec.message()}});
    return value;
}

bj::value RequestContext::query_json() const {
    bj::object object;
    // "?a=1&a=2" gives {"a": "2"}. Values stay strings here; turning them into numbers is left to
    // whoever decodes the object.
    for (const auto& [key, value] : query_) object[key] = value;  // the last repetition wins
    return object;
}

namespace {

bool is_name(std::string_view name) {
    // The cast matters: std::isdigit is undefined for a negative char, which a non-ASCII byte can
    // be.
    if (name.empty() || std::isdigit(static_cast<unsigned char>(name.front()))) return false;
    return std::all_of(name.begin(), name.end(),
                       [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; });
}

// Matched against the decoded path: literals exactly, a parameter to one non-empty segment, a rest
// parameter to one or more segments (the first may be empty) joined by "/".
std::optional<Params> match_segments(const std::vector<Segment>& pattern, const std::vector<std::string>& path) {
    // back() needs a non-empty pattern, which parse_pattern guarantees by adding a segment on its
    // first pass.
    const bool has_rest = pattern.back().kind == Segment::Kind::rest;
    // This also keeps path[i] in range below. "/files/{p...}" has two segments, so "/files" with
    // one fails, while "/files/" with two matches and gives an empty p.
    if (has_rest ? path.size() < pattern.size() : path.size() != pattern.size()) return std::nullopt;
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        const Segment& segment = pattern[i];
        // An integer parameter is not checked for digits here: "/items/abc" matches
        // "/items/{id:int}" and is then refused with 422 by path_int, not with 404.
        if (segment.kind == Segment::Kind::literal ? path[i] != segment.text
                                                   : segment.kind != Segment::Kind::rest && path[i].empty())
            return std::nullopt;
    }
    Params params;
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        const Segment& segment = pattern[i];
        if (segment.kind == Segment::Kind::rest) {
            std::string rest = path[i];
            // For "/files/{p...}" and the path "/files/a/b", p starts as "a" and grows to "a/b".
            for (std::size_t k = i + 1; k < path.size(); ++k) (rest += '/') += path[k];
            params.emplace_back(segment.text, std::move(rest));
        } else if (segment.is_param()) {
            params.emplace_back(segment.text, path[i]);
        }
    }
    return params;
}

Route make_route(Verb method, std::string pattern, Exec exec, BlockingHandler blocking, AsyncHandler async) {
    Route route{method, std::move(pattern), {}, exec, std::move(blocking), std::move(async)};
    // Reads route.pattern, because the argument was moved from above.
    route.segments = parse_pattern(route.pattern);
    for (const Segment& segment : route.segments)
        if (segment.kind == Segment::Kind::int_param) route.int_params.push_back(segment.text);
    return route;
}

}  // namespace

// Cuts the pattern at each "/" and classifies the parts: "/items/{id:int}/files/{p...}" gives a
// literal, an int_param, a literal and a rest. Each fault throws through fail(), so no half-read
// pattern is returned.
std::vector<Segment> parse_pattern(std::string_view pattern) {
    const auto fail = [pattern](std::string_view fault) {
        throw std::invalid_argument("Route pattern \"" + std::string(pattern) + "\": " + std::string(fault));
    };
    if (!pattern.starts_with('/')) fail("does not start with \"/\"");
    std::vector<Segment> segments;
    std::string_view rest = pattern.substr(1);
    while (true) {
        const auto slash = rest.find('/');
        const std::string_view part = rest.substr(0, slash);
        // Tested when a further part turns up, so a rest parameter in last place never meets it.
        if (!segments.empty() && segments.back().kind == Segment::Kind::rest)
            fail("\"{" + segments.back().text + "...}\" is not the last segment");
        if (part.find_first_of("{}") == std::string_view::npos) {
            // "/" alone yields one empty literal, which equals the single empty segment
            // parse_target makes for the root. A trailing slash as in "/a/" is refused.
            if (part.empty() && pattern != "/") fail("has an empty segment");
            segments.push_back({Segment::Kind::literal, std::string(part)});
        } else {
            // The shortest parameter is "{a}", three characters.
            if (part.size() < 3 || part.front() != '{' || part.back() != '}' ||
                part.substr(1, part.size() - 2).find_first_of("{}") != std::string_view::npos)
                fail("\"" + std::string(part) + "\" is neither a literal nor one parameter");
            std::string_view name = part.substr(1, part.size() - 2);
            Segment::Kind kind = Segment::Kind::param;
            // Tested before the colon, so "{a:int...}" leaves the name "a:int", which is_name
            // refuses below.
            if (name.ends_with("...")) {
                name.remove_suffix(3);
                kind = Segment::Kind::rest;
            } else if (const auto colon = name.find(':'); colon != std::string_view::npos) {
                if (name.substr(colon + 1) != "int")
                    fail("\"" + std::string(part) + "\" has a type other than \"int\"");
                name = name.substr(0, colon);
                kind = Segment::Kind::int_param;
            }
            if (!is_name(name)) fail("\"" + std::string(part) + "\" has no valid parameter name");
            // path_param returns the first match, so a second parameter of the same name could
            // never be read.
            for (const Segment& earlier : segments)
                if (earlier.is_param() && earlier.text == name)
                    fail("names the parameter \"" + std::string(name) + "\" twice");
            segments.push_back({kind, std::string(name)});
        }
        if (slash == std::string_view::npos) break;
        rest.remove_prefix(slash + 1);
    }
    return segments;
}

RouteGroup& RouteGroup::add(Verb method, std::string_view pattern, BlockingHandler handler) {
    // The prefix is joined before parsing, so the pattern rules hold for the whole path.
    router_.add(make_route(method, prefix_ + std::string(pattern), Exec::blocking, std::move(handler), {}));
    return *this;
}

RouteGroup& RouteGroup::add(Verb method, std::string_view pattern, AsyncHandler handler) {
    router_.add(make_route(method, prefix_ + std::string(pattern), Exec::async, {}, std::move(handler)));
    return *this;
}

RouteGroup& RouteGroup::declare_inputs(std::vector<InputDoc> inputs) {
    // Applies to the router's last route, so it must be called after that route's add() and before
    // the next one.
    router_.last().inputs = std::move(inputs);
    return *this;
}

RouteGroup& RouteGroup::doc(std::string summary, Answer answer, std::vector<ErrorKind> errors) {
    router_.last().doc = {std::move(summary), std::move(answer), std::move(errors)};
    return *this;
}

Match Router::match(Verb method, const std::vector<std::string>& segments) const {
    Match result;
    // The first registered match wins, so "/items/new" has to be added before "/items/{id}". A
    // path match under another method is only noted and the search goes on, as a later route may
    // have the right method.
    for (const Route& route : routes_) {
        auto params = match_segments(route.segments, segments);
        if (!params) continue;
        if (route.method != method) {
            result.other_method = true;
            continue;
        }
        // Points into routes_, so the match is usable only while the router and that route stay in
        // place.
        result.route = &route;
        result.params = std::move(*params);
        return result;
    }
    return result;
}

namespace {

bool encodes_unreserved(std::string_view path) {
    // Both hex digits must lie inside the path: for "%61" at 0 the size is 3, and 0 + 2 < 3 holds.
    for (std::size_t at = path.find('%'); at != std::string_view::npos && at + 2 < path.size();
         at = path.find('%', at + 1)) {
        unsigned value = 0;
        const auto [end, ec] = std::from_chars(path.data() + at + 1, path.data() + at + 3, value, 16);
        // Skips escapes that are not two hex digits: "%4g" stops after the "4", so end falls
        // short.
        if (ec != std::errc{} || end != path.data() + at + 3) continue;
        const char c = static_cast<char>(value);
        // "%61" is "a", which needs no escape, so it returns true; "%2F" is "/", which is
        // reserved, and the search goes on.
        if (std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '.' || c == '_' || c == '~') return true;
    }
    return false;
}

}  // namespace

std::optional<Target> parse_target(std::string_view text) {
    // Origin form starts with "/", so "*" or a full URL as target gives nullopt.
    auto parsed = boost::urls::parse_origin_form(text);
    if (!parsed) return std::nullopt;
    const boost::urls::url_view url = *parsed;
    Target target;
    // The path is kept encoded for the escape check below, while the segments are decoded for
    // matching.
    target.path = std::string(url.encoded_path());
    for (auto segment : url.segments()) target.segments.push_back(std::string(segment));
    // Looks at decoded segments, so "%2e%2e" is caught like "..".
    for (const std::string& segment : target.segments)
        if (segment == "." || segment == "..") target.canonical = false;
    if (encodes_unreserved(target.path)) target.canonical = false;
    // The root path has no segments; the empty one lets it match the pattern "/" and keeps front()
    // valid for callers.
    if (target.segments.empty()) target.segments.push_back("");
    // "?flag" and "?flag=" both give an empty value.
    if (url.has_query())
        for (auto param : url.params()) target.query.emplace_back(param.key, param.has_value ? param.value : "");
    return target;
}

}  // namespace wayfold::http
