/*
 * Generates the OpenAPI document from the route table. document() walks the routes twice: first to
 * pass the answer types through one shared Schemas object, then to build an operation per route
 * and file it under its path and method. operation() gathers parameters, body, answer and error
 * statuses from what the route declares, passing its types through the same Schemas. That object
 * carries state, a reading mode and the collected components, so the order of the calls matters.
 */
#include "openapi/openapi.hpp"

#include "http/error_answer.hpp"
#include "http/guard.hpp"

#include <boost/beast/http/status.hpp>

#include <cctype>
#include <set>
#include <string>

namespace wayfold::openapi {

namespace bj = boost::json;

namespace {

// The lowercase keys OpenAPI uses in a path item. The empty text for other verbs makes document()
// leave the route out.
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

// Joins the method and the segments with underscores: GET on /api/movies/{id:int} gives
// "get_api_movies_id". Characters other than letters and digits become underscores too, so
// "openapi.json" ends as "openapi_json".
std::string operation_id(const http::Route& route) {
    std::string id(method_name(route.method));
    for (const http::Segment& segment : route.segments) {
        if (segment.text.empty()) continue;
        id += '_';
        // The cast is needed because std::isalnum is undefined for negative values, which a plain
        // char can hold.
        for (char c : segment.text) id += (std::isalnum(static_cast<unsigned char>(c)) ? c : '_');
    }
    return id;
}

// As the guard judges a request: by its first segment.
bool is_api(const http::Route& route) {
    const auto& segments = route.segments;
    return !segments.empty() && segments[0].kind == http::Segment::Kind::literal && segments[0].text == "api";
}

// Describes one error status by its standard reason phrase and the schema of its JSON body: 422
// has the validation body, the others share HttpError.
bj::object error_response(unsigned status, http::Schemas& schemas) {
    const auto reason = boost::beast::http::obsolete_reason(static_cast<boost::beast::http::status>(status));
    bj::object content{
        {"application/json", bj::object{{"schema", status == 422 ? schemas.of<json::ValidationErrorBody>()
                                                                 : schemas.of<http::HttpError>()}}}};
    // An unforeseen failure is answered in plain text by the layer.
    if (status == 500) content["text/plain"] = bj::object{{"schema", bj::object{{"type", "string"}}}};
    return {{"description", std::string(reason)}, {"content", std::move(content)}};
}

bj::object operation(const http::Route& route, http::Schemas& schemas) {
    bj::object op;
    op["operationId"] = operation_id(route);
    if (!route.doc.summary.empty()) op["summary"] = route.doc.summary;
    const auto& segments = route.segments;
    // The tag is the segment after "api", so the routes under /api/movies are grouped as "movies".
    // Routes outside /api get no tag.
    if (is_api(route) && segments.size() > 1) op["tags"] = bj::array{bj::string(segments[1].text)};

    bj::array parameters;
    for (const http::Segment& segment : segments) {
        if (!segment.is_param()) continue;
        const bool integer = segment.kind == http::Segment::Kind::int_param;
        parameters.push_back(bj::object{
            {"name", segment.text},
            {"in", "path"},
            {"required", true},
            {"schema", integer ? bj::object{{"type", "integer"}, {"format", "int64"}} : bj::object{{"type", "string"}}},
        });
    }
    // Schemas asked for from here on describe the form a record is read in. The mode belongs to
    // the shared object, so it is switched back before the answer's schema is made below; left on,
    // it would also affect the routes that follow.
    schemas.reading(true);
    for (const http::InputDoc& input : route.inputs) {
        if (input.place == http::InputDoc::Place::body) {
            op["requestBody"] = bj::object{
                {"required", true},
                {"content", bj::object{{"application/json", bj::object{{"schema", input.schema(schemas)}}}}},
            };
            // A body is described as a whole; the inputs that remain are spread out below, one
            // query parameter per member.
            continue;
        }
        for (const auto& [name, schema, required] : input.members())
            parameters.push_back(
                bj::object{{"name", name}, {"in", "query"}, {"required", required}, {"schema", schema(schemas)}});
    }
    schemas.reading(false);
    if (!parameters.empty()) op["parameters"] = std::move(parameters);

    const http::Answer& answer = route.doc.answer;
    // A schema function wins over a fixed shape. When the result is null, the 200 response has a
    // description but no content.
    bj::value schema = answer.schema ? answer.schema(schemas) : answer.shape;
    bj::object success{{"description", answer.description}};
    if (!schema.is_null())
        success["content"] = bj::object{{answer.media_type, bj::object{{"schema", std::move(schema)}}}};
    bj::object responses{{"200", std::move(success)}};

    // The statuses come from the mapping the answers themselves are made with.
    std::set<unsigned> errors{http::HOST_REFUSED};
    if (is_api(route)) errors.insert(http::ORIGIN_REFUSED);
    for (const ErrorKind kind : route.doc.errors) errors.insert(http::status_for(kind));
    // Inputs and integer path parameters can fail to convert; a text path parameter alone does not
    // add this status.
    if (!route.inputs.empty() || !route.int_params.empty()) errors.insert(422);
    for (const unsigned status : errors) responses[std::to_string(status)] = error_response(status, schemas);
    op["responses"] = std::move(responses);
    return op;
}

}  // namespace

std::string openapi_path(const std::vector<http::Segment>& segments) {
    std::string path;
    for (const http::Segment& segment : segments) {
        // An empty segment adds just its slash, so a single empty one gives "/".
        path += '/';
        path += segment.is_param() ? "{" + segment.text + "}" : segment.text;
    }
    return path;
}

bj::value document(std::span<const http::Route> routes, std::string_view version, unsigned short port) {
    http::Schemas schemas;
    // Every answer first: a record also read takes its plain name for the form it is written in.
    for (const http::Route& route : routes)
        if (route.doc.answer.schema) route.doc.answer.schema(schemas);
    bj::object paths;
    for (const http::Route& route : routes) {
        const std::string_view method = method_name(route.method);
        // Skipped before `paths` is touched, so that no empty path item is left behind.
        if (method.empty()) continue;
        bj::value& item = paths[openapi_path(route.segments)];
        // Routes with the same path share one item: GET creates it and POST adds its own key. A
        // new entry starts as null and has to become an object first.
        if (!item.is_object()) item = bj::object{};
        item.as_object()[method] = operation(route, schemas);
    }
    // Taken after the loop, once all operations have passed their types through `schemas`.
    bj::object components_schemas = schemas.components();
    return bj::object{
        {"openapi", "3.1.0"},
        {"info",
         bj::object{
             {"title", "Wayfold"},
             {"version", version},
             {"description",
              "The backend of Wayfold, on 127.0.0.1 only. Movies from Radarr, series from Sonarr, watched state "
              "from Plex, the destination drive's figures and the copy queue.\n\n"
              "No request carries credentials. The API is guarded by where a request comes from: a Host other "
              "than this server's is refused with 421 on every path, and a request to /api from another "
              "site's page (its Origin or Sec-Fetch-Site) with 403."},
             // No licence is granted: all rights are reserved.
             {"license", bj::object{{"name", "Proprietary"}, {"identifier", "LicenseRef-Proprietary"}}},
         }},
        {"servers", bj::array{bj::object{{"url", "http://127.0.0.1:" + std::to_string(port)}}}},
        {"security", bj::array{}},
        {"paths", std::move(paths)},
        {"components", bj::object{{"schemas", std::move(components_schemas)}}},
    };
}

}  // namespace wayfold::openapi
