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

// Most of the backend's answers are short; a longer one is refused.
inline constexpr std::uint64_t short_answer_limit = 64 * 1024;

// Sends the request and reads one answer to its end. Nothing when the connection fails, the time
// runs out, the answer is no HTTP answer or its body is longer than `body_limit`.
std::optional<HttpAnswer> exchange_on_loopback(std::uint16_t port, const std::string& request,
                                               std::chrono::milliseconds time_limit,
                                               std::uint64_t body_limit = short_answer_limit);

}  // namespace wayfold::shell
