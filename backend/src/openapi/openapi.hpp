// The API's description (OpenAPI 3.1), made from the route table and the records the routes
// declare, and the page that shows it.
#pragma once
#include "http/router.hpp"

#include <boost/json.hpp>

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace wayfold::openapi {

// Every route, in registration order, with its parameters, body, answer and errors; `servers` names
// 127.0.0.1 on `port`, the one the backend listens on.
boost::json::value document(std::span<const http::Route> routes, std::string_view version, unsigned short port);

// The OpenAPI path of a route's segments: "{id:int}" and "{rest...}" become "{id}" and "{rest}".
std::string openapi_path(const std::vector<http::Segment>& segments);

// The HTML page (with its script, no outside file) that reads /openapi.json and shows it.
std::string_view docs_page();

}  // namespace wayfold::openapi
