// Closing a window that shows the backend's page while a copy runs asks first: "Stop and close"
// stops the copy and closes once none runs any more, "Keep copying" keeps the window. The window's
// user-interface thread takes the steps of a ClosePolicy in their order; the questions to the
// backend (CopyQueue::state, stop_copy_and_wait) run off that thread, each within its time limits,
// so that the window stays responsive and closing never hangs on a backend that is gone.
#pragma once
#include "closing_flag.hpp"
#include "copy_queue.hpp"

#include <chrono>

namespace wayfold::shell {

inline constexpr const char* close_question = "A copy is running. Stop it and close?";
inline constexpr const char* keep_copying_label = "_Keep copying";
inline constexpr const char* stop_and_close_label = "_Stop and close";

enum class StopOutcome { copies_ended, backend_gone, time_limit, cancelled };
const char* text(StopOutcome outcome);

struct CloseTimes {
    std::chrono::milliseconds request_timeout{1000};  // each question to the backend
    std::chrono::milliseconds pause{200};             // between two questions while a stop is awaited
    std::chrono::milliseconds stop_limit{10000};      // the window closes then, copy or not
};

class ClosePolicy {
public:
    // asking: the backend is asked whether a copy runs, or the user whether to stop it.
    enum class Phase { open, asking, stopping, confirmed };
    // ask_backend: keep the window, ask CopyQueue::state elsewhere and hand its answer to
    // backend_answered. wait: keep the window, an answer is under way.
    enum class Request { close, ask_backend, wait };
    enum class AfterAnswer { close, ask_user };
    // stop: run stop_copy_and_wait elsewhere and hand its outcome to stopped.
    enum class AfterChoice { stop, keep_open };

    Phase phase() const { return phase_; }

    // The window system asks to close the window. Only a window that shows the backend's page asks
    // the backend: behind a failure page the port may be another shell's backend, whose copies are
    // not this window's to stop.
    Request close_requested(bool shows_backend_page);
    // A backend that does not answer writes nothing this window could stop: it closes as an idle one.
    AfterAnswer backend_answered(CopyState state);
    // The user's answer to the question; keeping the window asks again at the next close.
    AfterChoice user_answered(bool stop_and_close);
    // Whether the window closes after the stop: whatever the outcome, unless the wait was
    // cancelled (the shell is ending anyway).
    bool stopped(StopOutcome outcome);

private:
    Phase phase_ = Phase::open;
};

// Stops the copy now, then asks after it at every pause until none runs, the backend no longer
// answers, the time limit has passed (tested between questions) or `cancel` is set.
StopOutcome stop_copy_and_wait(const CopyQueue& queue, ClosingFlag& cancel, const CloseTimes& times);

}  // namespace wayfold::shell
