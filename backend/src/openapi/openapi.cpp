#include "openapi/openapi.hpp"

#include <boost/beast/http/status.hpp>

#include <cctype>
#include <map>
#include <string>

namespace wayfold::openapi {

namespace bj = boost::json;

namespace {

bj::object ref(std::string_view name) { return {{"$ref", "#/components/schemas/" + std::string(name)}}; }

// The answers the HTTP layer itself gives: {"detail": text}, and 422 with every mismatch.
void add_error_schemas(bj::object& schemas) {
    schemas["HttpError"] = bj::object{
        {"type", "object"},
        {"properties", bj::object{{"detail", bj::object{{"type", "string"}}}}},
        {"required", bj::array{"detail"}},
    };
    schemas["ValidationIssue"] = bj::object{
        {"type", "object"},
        {"properties",
         bj::object{
             {"type", bj::object{{"type", "string"}}},
             {"loc", bj::object{{"type", "array"}, {"items", bj::object{{"type", bj::array{"string", "integer"}}}}}},
             {"msg", bj::object{{"type", "string"}}},
             {"input", bj::object{}},
         }},
        {"required", bj::array{"type", "loc", "msg", "input"}},
    };
    schemas["ValidationError"] = bj::object{
        {"type", "object"},
        {"properties", bj::object{{"detail", bj::object{{"type", "array"}, {"items", ref("ValidationIssue")}}}}},
        {"required", bj::array{"detail"}},
    };
}

std::string_view method_name(http::Verb method) {
    switch (method) {
        case http::Verb::get: return "get";
        case http::Verb::post: return "post";
        case http::Verb::put: return "put";
        case http::Verb::delete_: return "delete";
        case http::Verb::patch: return "patch";
        case http::Verb::head: return "head";
        case http::Verb::options: return "options";
        default: return "";
    }
}

bool is_param(std::string_view part) { return part.size() > 2 && part.front() == '{' && part.back() == '}'; }

// "{name}", "{name:int}" or "{name...}" to its name and whether it is an integer.
std::pair<std::string, bool> param_of(std::string_view part) {
    part = part.substr(1, part.size() - 2);
    if (part.ends_with("...")) part.remove_suffix(3);
    const auto colon = part.find(':');
    return {std::string(part.substr(0, colon)), colon != std::string_view::npos && part.substr(colon + 1) == "int"};
}

template <class Each>
void for_each_part(std::string_view pattern, Each each) {
    std::size_t start = pattern.starts_with('/') ? 1 : 0;
    while (start <= pattern.size()) {
        const auto slash = pattern.find('/', start);
        each(pattern.substr(start, slash == std::string_view::npos ? std::string_view::npos : slash - start));
        if (slash == std::string_view::npos) break;
        start = slash + 1;
    }
}

std::string operation_id(const http::Route& route) {
    std::string id(method_name(route.method));
    for_each_part(route.pattern, [&](std::string_view part) {
        const std::string name = is_param(part) ? param_of(part).first : std::string(part);
        if (name.empty()) return;
        id += '_';
        for (char c : name) id += (std::isalnum(static_cast<unsigned char>(c)) ? c : '_');
    });
    return id;
}

bj::object error_response(unsigned status) {
    const auto reason = boost::beast::http::obsolete_reason(static_cast<boost::beast::http::status>(status));
    const std::string_view record = status == 422 ? "ValidationError" : "HttpError";
    bj::object content{{"application/json", bj::object{{"schema", ref(record)}}}};
    // An unforeseen failure is answered in plain text by the layer.
    if (status == 500) content["text/plain"] = bj::object{{"schema", bj::object{{"type", "string"}}}};
    return {{"description", std::string(reason)}, {"content", std::move(content)}};
}

bj::object operation(const http::Route& route, http::Schemas& schemas) {
    bj::object op;
    op["operationId"] = operation_id(route);
    if (!route.doc.summary.empty()) op["summary"] = route.doc.summary;
    if (route.pattern.starts_with("/api/")) {
        std::string tag;
        for_each_part(route.pattern.substr(5), [&](std::string_view part) {
            if (tag.empty()) tag = std::string(part);
        });
        op["tags"] = bj::array{bj::string(tag)};
    }

    bj::array parameters;
    for_each_part(route.pattern, [&](std::string_view part) {
        if (!is_param(part)) return;
        const auto [name, integer] = param_of(part);
        parameters.push_back(bj::object{
            {"name", name},
            {"in", "path"},
            {"required", true},
            {"schema", integer ? bj::object{{"type", "integer"}, {"format", "int64"}} : bj::object{{"type", "string"}}},
        });
    });
    for (const http::InputDoc& input : route.inputs) {
        if (input.place == http::InputDoc::Place::body) {
            op["requestBody"] = bj::object{
                {"required", true},
                {"content", bj::object{{"application/json", bj::object{{"schema", input.schema(schemas)}}}}},
            };
            continue;
        }
        for (const auto& [name, schema, required] : input.members())
            parameters.push_back(
                bj::object{{"name", name}, {"in", "query"}, {"required", required}, {"schema", schema(schemas)}});
    }
    if (!parameters.empty()) op["parameters"] = std::move(parameters);

    const http::Answer& answer = route.doc.answer;
    bj::value schema = answer.schema ? answer.schema(schemas) : answer.shape;
    bj::object success{{"description", answer.description}};
    if (!schema.is_null())
        success["content"] = bj::object{{answer.media_type, bj::object{{"schema", std::move(schema)}}}};
    bj::object responses{{"200", std::move(success)}};

    std::map<unsigned, bool> errors;
    for (unsigned status : route.doc.errors) errors[status] = true;
    if (!route.inputs.empty() || !route.int_params.empty()) errors[422] = true;
    for (const auto& [status, unused] : errors) responses[std::to_string(status)] = error_response(status);
    op["responses"] = std::move(responses);
    return op;
}

}  // namespace

std::string openapi_path(std::string_view pattern) {
    std::string path;
    for_each_part(pattern, [&](std::string_view part) {
        path += '/';
        path += is_param(part) ? "{" + param_of(part).first + "}" : std::string(part);
    });
    return path;
}

bj::value document(const http::Router& router, std::string_view version) {
    http::Schemas schemas;
    bj::object paths;
    for (const http::Route& route : router.routes()) {
        const std::string_view method = method_name(route.method);
        if (method.empty()) continue;
        bj::value& item = paths[openapi_path(route.pattern)];
        if (!item.is_object()) item = bj::object{};
        item.as_object()[method] = operation(route, schemas);
    }
    bj::object components_schemas = schemas.components();
    add_error_schemas(components_schemas);
    return bj::object{
        {"openapi", "3.1.0"},
        {"info",
         bj::object{
             {"title", "Wayfold"},
             {"version", version},
             {"description",
              "The backend of Wayfold, on 127.0.0.1 only. Movies from Radarr, series from Sonarr, watched state "
              "from Plex, the destination drive's figures and the copy queue."},
         }},
        {"paths", std::move(paths)},
        {"components", bj::object{{"schemas", std::move(components_schemas)}}},
    };
}

}  // namespace wayfold::openapi
