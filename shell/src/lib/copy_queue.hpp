// What the window asks the backend's copy queue before it closes: whether a copy runs, and to stop
// it.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace wayfold::shell {

// unanswered: the backend did not answer in time, or answered something else than its queue.
enum class CopyState { none, running, unanswered };
const char* text(CopyState state);

class CopyQueue {
public:
    CopyQueue(std::uint16_t port, std::chrono::milliseconds request_timeout);
    // A copy runs while the backend's batch runs, also between two files when nothing is being
    // written, and while any file is being written (such as the last of an old start stream). A
    // backend without batches answers the batch with 404 and is known by its activity alone.
    CopyState state() const;
    // Asks the backend to stop the batch and any copy under way between two chunks; true when it
    // agreed.
    bool stop_now() const;

private:
    std::uint16_t port_;
    std::chrono::milliseconds request_timeout_;
};

// The number of copies in the activity answer's body, {"copying": [...]}; nothing for another body.
std::optional<std::size_t> copies_in_activity(std::string_view body);

// Whether the address is a page of the backend itself: http://127.0.0.1 at its port, nothing else.
bool is_backend_page(std::string_view address, std::uint16_t port);

}  // namespace wayfold::shell
