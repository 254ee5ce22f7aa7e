/*
 * Builds the request text once in the constructor and sends it over a new connection at each
 * check, so one object serves a whole polling loop.
 */
#include "health_check.hpp"

#include "loopback_http.hpp"

namespace wayfold::shell {

HealthCheck::HealthCheck(std::uint16_t port, std::chrono::milliseconds request_timeout)
    : port_(port), request_timeout_(request_timeout), request_(loopback_request("GET", port, "/api/health")) {}

bool HealthCheck::healthy() const {
    const auto answer = exchange_on_loopback(port_, request_, request_timeout_);
    return answer && answer->status >= 200 && answer->status <= 299;
}

}  // namespace wayfold::shell
