// One GET of the backend's health address on loopback, with a time limit for the whole request.
#pragma once
#include <chrono>
#include <cstdint>
#include <string>

namespace wayfold::shell {

class HealthCheck {
public:
    HealthCheck(std::uint16_t port, std::chrono::milliseconds request_timeout);
    // True when an answer with a 2xx status arrives in time; refused connections, time-outs,
    // other statuses and garbled answers are all false.
    bool healthy() const;

private:
    std::uint16_t port_;
    std::chrono::milliseconds request_timeout_;
    std::string request_;
};

}  // namespace wayfold::shell
