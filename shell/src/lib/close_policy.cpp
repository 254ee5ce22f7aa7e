/*
 * Decides step by step whether a window may close, and waits for a copy that was told to stop. A
 * close request moves the phase from open to asking; the answers lead back to open, on to
 * stopping, or to confirmed, from where every request closes at once.
 */
#include "close_policy.hpp"

namespace wayfold::shell {

ClosePolicy::Request ClosePolicy::close_requested(bool shows_backend_page) {
    if (phase_ == Phase::confirmed || !shows_backend_page) return Request::close;
    if (phase_ != Phase::open) return Request::wait;
    phase_ = Phase::asking;
    return Request::ask_backend;
}

ClosePolicy::AfterAnswer ClosePolicy::backend_answered(CopyState state) {
    // The phase stays asking while the user decides, so a second close request gets wait, not a
    // second question.
    if (state == CopyState::running) return AfterAnswer::ask_user;
    phase_ = Phase::confirmed;
    return AfterAnswer::close;
}

ClosePolicy::AfterChoice ClosePolicy::user_answered(bool stop_and_close) {
    phase_ = stop_and_close ? Phase::stopping : Phase::open;
    return stop_and_close ? AfterChoice::stop : AfterChoice::keep_open;
}

bool ClosePolicy::stopped(StopOutcome outcome) {
    if (outcome == StopOutcome::cancelled) return false;
    phase_ = Phase::confirmed;
    return true;
}

const char* text(StopOutcome outcome) {
    switch (outcome) {
        case StopOutcome::copies_ended: return "copies ended";
        case StopOutcome::backend_gone: return "backend gone";
        case StopOutcome::time_limit: return "time limit";
        case StopOutcome::cancelled: break;
    }
    return "cancelled";
}

StopOutcome stop_copy_and_wait(const CopyQueue& queue, ClosingFlag& cancel, const CloseTimes& times) {
    // Taken before the stop request, so the time that takes counts towards the limit.
    const auto start = std::chrono::steady_clock::now();
    // A refusal (the batch ended meanwhile, or a copy outlives its batch) still leaves the
    // copy to watch.
    (void)queue.stop_now();
    while (!cancel.is_set()) {
        switch (queue.state()) {
            case CopyState::none: return StopOutcome::copies_ended;
            case CopyState::unanswered: return StopOutcome::backend_gone;
            case CopyState::running: break;
        }
        // Tested after the state, so an answer that no copy runs wins even past the limit.
        if (std::chrono::steady_clock::now() - start >= times.stop_limit) return StopOutcome::time_limit;
        cancel.wait_for(times.pause);
    }
    return StopOutcome::cancelled;
}

}  // namespace wayfold::shell
