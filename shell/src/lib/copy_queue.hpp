// What the window asks the backend's copy queue before it closes: whether files are being written,
// and to stop them.
#pragma once
#include "closing_flag.hpp"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace wayfold::shell {

class CopyQueue {
public:
    CopyQueue(std::uint16_t port, std::chrono::milliseconds request_timeout);
    // How many files are being written now; nothing when the backend does not answer in time or
    // answers something else than its activity.
    std::optional<std::size_t> copies_in_flight() const;
    // Asks the backend to stop the copy under way between two chunks; true when it agreed.
    bool stop_now() const;

private:
    std::uint16_t port_;
    std::chrono::milliseconds request_timeout_;
};

// The number of copies in the activity answer's body, {"copying": [...]}; nothing for another body.
std::optional<std::size_t> copies_in_activity(std::string_view body);

enum class StopOutcome { copies_ended, backend_gone, time_limit, cancelled };

// Stops the copies now, then asks after them at every pause until none is left, the backend no
// longer answers, the time limit has passed (tested between requests) or `cancel` is set.
StopOutcome stop_copies_and_wait(const CopyQueue& queue, ClosingFlag& cancel, std::chrono::milliseconds pause,
                                 std::chrono::milliseconds time_limit);

// Whether the address is a page of the backend itself: http://127.0.0.1 at its port, nothing else.
bool is_backend_page(std::string_view address, std::uint16_t port);

}  // namespace wayfold::shell
