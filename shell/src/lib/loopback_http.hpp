// One HTTP/1.1 exchange with the backend on loopback, with a time limit for the whole exchange.
#pragma once
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace wayfold::shell {

struct HttpAnswer {
    int status = 0;
    std::string body;  // whole, also when it came in chunks
};

// The request's text, asking the server to close once it has answered. A body goes as JSON.
std::string loopback_request(std::string_view method, std::uint16_t port, std::string_view target,
                             std::string_view json_body = {});

// Sends the request and reads one answer to its end. Nothing when the connection fails, the time
// runs out, the answer is no HTTP answer or it is longer than the backend's short answers are.
std::optional<HttpAnswer> exchange_on_loopback(std::uint16_t port, const std::string& request,
                                               std::chrono::milliseconds time_limit);

}  // namespace wayfold::shell
