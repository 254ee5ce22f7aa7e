#include "http/router.hpp"

#include "text.hpp"

#include <boost/json.hpp>
#include <boost/url/parse.hpp>
#include <boost/url/url_view.hpp>

#include <cctype>
#include <charconv>

namespace wayfold::http {

namespace bj = boost::json;

std::string_view RequestContext::path_param(std::string_view name) const {
    for (const auto& [key, value] : path_params_)
        if (key == name) return value;
    return {};
}

std::int64_t RequestContext::path_int(std::string_view name) const {
    const std::string_view text = path_param(name);
    std::string type, msg;
    if (auto value = json::lenient_int(bj::string(text), type, msg)) return *value;
    throw json::ValidationError({{type, bj::array{"path", bj::string(name)}, msg, bj::string(text)}});
}

namespace {

bool is_json_content_type(std::string_view value) {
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
    if (body.empty()) body_error("missing", "Field required", {"body"}, nullptr);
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
    for (const auto& [key, value] : query_) object[key] = value;  // the last repetition wins
    return object;
}

namespace {

std::vector<std::string_view> split_pattern(std::string_view pattern) {
    std::vector<std::string_view> parts;
    if (pattern.starts_with('/')) pattern.remove_prefix(1);
    while (true) {
        const auto slash = pattern.find('/');
        parts.push_back(pattern.substr(0, slash));
        if (slash == std::string_view::npos) break;
        pattern.remove_prefix(slash + 1);
    }
    return parts;
}

bool is_param(std::string_view part) { return part.size() > 2 && part.front() == '{' && part.back() == '}'; }

// "{name}" or "{name:int}" to "name".
std::string_view param_name(std::string_view part) {
    part = part.substr(1, part.size() - 2);
    return part.substr(0, part.find(':'));
}

Route make_route(Verb method, std::string pattern, Exec exec, BlockingHandler blocking, AsyncHandler async) {
    std::vector<std::string> int_params;
    for (std::string_view part : split_pattern(pattern))
        if (is_param(part) && part.ends_with(":int}")) int_params.emplace_back(param_name(part));
    return {method, std::move(pattern), exec, std::move(blocking), std::move(async), std::move(int_params)};
}

std::optional<Params> match_pattern(std::string_view pattern, const std::vector<std::string>& segments) {
    const auto parts = split_pattern(pattern);
    Params params;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        const std::string_view part = parts[i];
        const bool param = is_param(part);
        if (param && part.ends_with("...}")) {
            std::string rest;
            for (std::size_t k = i; k < segments.size(); ++k) rest += (k > i ? "/" : "") + segments[k];
            if (i >= segments.size()) return std::nullopt;
            params.emplace_back(std::string(part.substr(1, part.size() - 5)), std::move(rest));
            return params;
        }
        if (i >= segments.size()) return std::nullopt;
        if (param) {
            if (segments[i].empty()) return std::nullopt;
            params.emplace_back(std::string(param_name(part)), segments[i]);
        } else if (part != segments[i]) {
            return std::nullopt;
        }
    }
    if (parts.size() != segments.size()) return std::nullopt;
    return params;
}

}  // namespace

RouteGroup& RouteGroup::add(Verb method, std::string_view pattern, BlockingHandler handler) {
    router_.add(make_route(method, prefix_ + std::string(pattern), Exec::blocking, std::move(handler), {}));
    return *this;
}

RouteGroup& RouteGroup::add(Verb method, std::string_view pattern, AsyncHandler handler) {
    router_.add(make_route(method, prefix_ + std::string(pattern), Exec::async, {}, std::move(handler)));
    return *this;
}

RouteGroup& RouteGroup::declare_inputs(std::vector<InputDoc> inputs) {
    router_.last().inputs = std::move(inputs);
    return *this;
}

RouteGroup& RouteGroup::doc(std::string summary, Answer answer, std::vector<unsigned> errors) {
    router_.last().doc = {std::move(summary), std::move(answer), std::move(errors)};
    return *this;
}

Match Router::match(Verb method, const std::vector<std::string>& segments) const {
    Match result;
    for (const Route& route : routes_) {
        auto params = match_pattern(route.pattern, segments);
        if (!params) continue;
        if (route.method != method) {
            result.other_method = true;
            continue;
        }
        result.route = &route;
        result.params = std::move(*params);
        return result;
    }
    return result;
}

namespace {

bool encodes_unreserved(std::string_view path) {
    for (std::size_t at = path.find('%'); at != std::string_view::npos && at + 2 < path.size();
         at = path.find('%', at + 1)) {
        unsigned value = 0;
        const auto [end, ec] = std::from_chars(path.data() + at + 1, path.data() + at + 3, value, 16);
        if (ec != std::errc{} || end != path.data() + at + 3) continue;
        const char c = static_cast<char>(value);
        if (std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '.' || c == '_' || c == '~') return true;
    }
    return false;
}

}  // namespace

std::optional<Target> parse_target(std::string_view text) {
    auto parsed = boost::urls::parse_origin_form(text);
    if (!parsed) return std::nullopt;
    const boost::urls::url_view url = *parsed;
    Target target;
    target.path = std::string(url.encoded_path());
    for (auto segment : url.segments()) target.segments.push_back(std::string(segment));
    for (const std::string& segment : target.segments)
        if (segment == "." || segment == "..") target.canonical = false;
    if (encodes_unreserved(target.path)) target.canonical = false;
    if (target.segments.empty()) target.segments.push_back("");
    if (url.has_query())
        for (auto param : url.params()) target.query.emplace_back(param.key, param.has_value ? param.value : "");
    return target;
}

}  // namespace wayfold::http
