// Checks that keep a loopback server safe from web pages the user happens to have open:
// DNS rebinding (Host), cross-site requests (Origin, Sec-Fetch-Site) and cross-origin grants.
#pragma once
#include "http/message.hpp"

#include <optional>
#include <string_view>

namespace wayfold::http {

// The frontend's development server, trusted only when the backend was started for development
// (`dev` below): a shipped backend would otherwise act for any page served on that port.
inline constexpr std::string_view DEV_ORIGIN = "http://localhost:5173";

// The statuses of the two refusals any route may meet: a Host that is not this server's (on every
// path), and an Origin or Sec-Fetch-Site of another site (on the API's).
inline constexpr unsigned HOST_REFUSED = 421;
inline constexpr unsigned ORIGIN_REFUSED = 403;

// The refusal for a request that may not be served, or nullopt when it may.
std::optional<Response> check_host(const Request& request, unsigned short port);
std::optional<Response> check_api_origin(const Request& request, unsigned short port, bool dev);
// Two Origin headers could be judged by one and acted on by the other.
std::optional<Response> check_single_origin(const Request& request);

// True when the request is a CORS preflight (OPTIONS with an Origin and a requested method).
bool is_preflight(const Request& request);
Response answer_preflight(const Request& request, bool dev);

// Adds the headers every answer carries, and with `dev` the cross-origin grant for the development
// origin.
void add_common_headers(const Request& request, bool is_api, bool dev, bhttp::fields& headers);
// The part of them that needs no request: also for answers to requests that could not be read.
void add_security_headers(bhttp::fields& headers);

}  // namespace wayfold::http
