// The window's close question without a display: the policy's steps taken as the GTK window takes
// them, its questions going to a stand-in backend on loopback.
#include "close_policy.hpp"

#include "loopback_backend.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>

namespace wayfold::shell {
// Their names in a failure's message.
void PrintTo(CopyState state, std::ostream* out) { *out << text(state); }
// GoogleTest finds these through the argument's namespace, so they must stay beside the enums and
// not move into the unnamed namespace below.
void PrintTo(StopOutcome outcome, std::ostream* out) { *out << text(outcome); }
}  // namespace wayfold::shell

using namespace std::chrono_literals;
using namespace wayfold::shell;
using namespace wayfold::shell::testing;

namespace {

// Given to each CopyQueue here and, in the stop test, to CloseTimes as well, so both work with the
// same limit.
constexpr auto request_timeout = 300ms;
// The backend records a request as its line, followed by a space and the body when there is one.
// Its handlers see the line alone, which is why they compare without the body.
const std::string stop_request = R"(POST /api/queue/stop {"when":"now"})";

std::string batch(std::string_view state) {
    return whole_answer(200, R"({"id":7,"state":")" + std::string(state) + R"(","stop_requested":false,"seq":41})");
}
// A batch of many items, whose record is far longer than the backend's other answers.
std::string long_batch(std::string_view state) {
    // Each item takes about 150 characters, so 2000 of them make an answer of some 300 KB. The
    // state stands ahead of the items.
    std::string items;
    for (int item = 1; item <= 2000; ++item) {
        if (!items.empty()) items += ',';
        items += R"({"id":"ep-)" + std::to_string(item) + R"(","label":"Episode","dest_path":"/media/drive/TV/)" +
                 R"(Show/Season 01/Show - S01E01.mkv","total_bytes":50,"copied_bytes":0,"outcome":"pending"})";
    }
    return whole_answer(200, R"({"id":7,"state":")" + std::string(state) + R"(","items":[)" + items + "]}");
}
// What a backend gives when it has no batch to tell of; the cases below expect the activity to
// decide then.
const std::string no_batch = whole_answer(404, R"({"detail":"No batch has run yet"})");
// The two activity answers differ in whether the copying list has an entry: one file half written,
// or none.
const std::string writing = whole_answer(
    200, R"({"copying":[{"id":"ep-3","label":"Pilot","dest_path":"/media/drive/Pilot.mkv","copied_bytes":20,)"
         R"("total_bytes":50}]})");
const std::string nothing_written = whole_answer(200, R"({"copying":[]})");

// Matches the whole recorded text, so a stop sent with another body would not count.
bool stop_sent(const LoopbackBackend& backend) {
    const auto requests = backend.requests();
    return std::ranges::find(requests, stop_request) != requests.end();
}

// Each case gets a fresh backend and policy and goes through one close. A running batch is enough
// for a question; a batch that ended, is missing or cannot be read leaves the decision to the
// activity list. Silence, or an activity answer without a list, gives unanswered, which closes the
// window just as none does.
TEST(ClosePolicy, AsksWhileABatchRunsOrAFileIsWrittenAndClosesAtOnceOtherwise) {
    struct Case {
        const char* name;
        std::optional<std::string> batch;  // nothing: silent
        std::optional<std::string> activity;
        CopyState state;
    };
    for (const auto& [name, batch_answer, activity_answer, state] : {
             // The activity list is empty here, so running can come from the batch record alone;
             // the stopped batch further down is the reverse, with only the activity to tell of a
             // copy.
             Case{"a batch between two files", batch("running"), nothing_written, CopyState::running},
             Case{"a batch told in chunks", chunked_answer(200, R"({"state":"running","id":7})"), nothing_written,
                  CopyState::running},
             Case{"a batch writing a file", batch("running"), writing, CopyState::running},
             Case{"a batch of many items", long_batch("running"), nothing_written, CopyState::running},
             Case{"the record of a long batch that ended", long_batch("done"), nothing_written, CopyState::none},
             Case{"a start stream on a backend without batches", no_batch, writing, CopyState::running},
             Case{"the last file of a stopped batch", batch("stopped"), writing, CopyState::running},
             Case{"idle before the first batch", no_batch, nothing_written, CopyState::none},
             Case{"idle after a batch", batch("done"), nothing_written, CopyState::none},
             Case{"idle after a failed batch", batch("failed"), nothing_written, CopyState::none},
             Case{"a batch answer that is no record", whole_answer(200, R"(["running"])"), nothing_written,
                  CopyState::none},
             Case{"a batch route that fails", whole_answer(500, R"({"state":"running"})"), nothing_written,
                  CopyState::none},
             Case{"a silent backend", std::nullopt, nothing_written, CopyState::unanswered},
             Case{"a silent activity", no_batch, std::nullopt, CopyState::unanswered},
             Case{"no activity route", no_batch, whole_answer(404, R"({"detail":"Not Found"})"), CopyState::unanswered},
             Case{"an activity that is no list", no_batch, whole_answer(200, R"({"copying":3})"),
                  CopyState::unanswered},
         }) {
        // Anything but the batch question gets the activity answer, a stop included, so a wrongly
        // sent stop shows up only in the recorded requests checked at the end.
        LoopbackBackend backend([&](const LoopbackBackend::Request& request) {
            return request.line == "GET /api/queue/batch?items=false" ? batch_answer : activity_answer;
        });
        ClosePolicy policy;
        // The argument is true for a window on its backend; the test with a failure page passes
        // false.
        ASSERT_EQ(policy.close_requested(true), ClosePolicy::Request::ask_backend) << name;
        const auto asked = CopyQueue(backend.port(), request_timeout).state();
        EXPECT_EQ(asked, state) << name;
        // With the user's question open, a second close must wait and not ask again. In the other
        // branch the close is already settled, so a second request goes straight through.
        if (state == CopyState::running) {
            EXPECT_EQ(policy.backend_answered(asked), ClosePolicy::AfterAnswer::ask_user) << name;
            EXPECT_EQ(policy.close_requested(true), ClosePolicy::Request::wait) << name << ": one question per close";
        } else {
            // A backend that does not answer writes nothing this window could stop.
            EXPECT_EQ(policy.backend_answered(asked), ClosePolicy::AfterAnswer::close) << name;
            EXPECT_EQ(policy.close_requested(true), ClosePolicy::Request::close) << name;
        }
        // Finding out the state must not stop anything: the stop belongs to the user's answer,
        // which no case here gives.
        EXPECT_FALSE(stop_sent(backend)) << name;
    }
}

TEST(ClosePolicy, NoBackendListeningClosesAtOnce) {
    std::uint16_t port = 0;
    {
        // Started only to obtain a port and gone at the end of the block, so the question below
        // goes to a port this test no longer serves.
        LoopbackBackend gone([](const LoopbackBackend::Request&) { return no_batch; });
        port = gone.port();
    }
    ClosePolicy policy;
    ASSERT_EQ(policy.close_requested(true), ClosePolicy::Request::ask_backend);
    const auto state = CopyQueue(port, request_timeout).state();
    EXPECT_EQ(state, CopyState::unanswered);
    EXPECT_EQ(policy.backend_answered(state), ClosePolicy::AfterAnswer::close);
}

TEST(ClosePolicy, KeepCopyingKeepsTheWindowAndItsNextCloseAsksAgain) {
    LoopbackBackend backend([](const LoopbackBackend::Request& request) {
        return request.line == "GET /api/queue/batch?items=false" ? batch("running") : nothing_written;
    });
    const CopyQueue queue(backend.port(), request_timeout);
    ClosePolicy policy;
    // One policy serves both rounds: declining must bring it back to open, or the second close
    // would get wait or close in place of a new question.
    for (int close = 1; close <= 2; ++close) {
        ASSERT_EQ(policy.close_requested(true), ClosePolicy::Request::ask_backend) << close;
        ASSERT_EQ(policy.backend_answered(queue.state()), ClosePolicy::AfterAnswer::ask_user) << close;
        EXPECT_EQ(policy.user_answered(false), ClosePolicy::AfterChoice::keep_open) << close;
        EXPECT_EQ(policy.phase(), ClosePolicy::Phase::open) << close;
    }
    EXPECT_FALSE(stop_sent(backend));
    // Two closes make exactly two requests: a batch that says running settles the state, so the
    // activity is not asked for.
    EXPECT_EQ(backend.requests(), std::vector<std::string>(2, "GET /api/queue/batch?items=false"));
}

TEST(ClosePolicy, AWindowBehindAFailurePageClosesWithoutAsking) {
    // The port may be another shell's backend: its copies are not this window's to stop.
    ClosePolicy policy;
    EXPECT_EQ(policy.close_requested(false), ClosePolicy::Request::close);
    // The close is allowed without a question having begun, so the phase stays open and does not
    // move to confirmed.
    EXPECT_EQ(policy.phase(), ClosePolicy::Phase::open);
}

// After the stop, so many questions go by before the batch and the last file end.
struct StopScript {
    const char* name;
    bool batch_route;   // false: a backend without batches, known by its activity alone
    int batch_runs;     // batch answers after the stop that still say running; -1: it never ends
    int file_written;   // activity answers after the stop that still show the last file
    bool stop_refused;  // the batch ended between the question and the user's answer
    bool silent;        // the backend stops answering once the stop came
    int cancel_at;      // the shell ends during this question after the stop; 0: it does not
    StopOutcome outcome;
    int questions;  // state questions after the stop, one batch question each; -1: several
};

// Each script sets what the backend answers after the stop, and the handler counts the questions
// to follow it. In the first row the batch still runs at questions 1 and 2 and has stopped at 3,
// with nothing being written, so the wait ends after three. In the second the batch is over at
// once, but the activity shows the file twice more, which also makes three.
TEST(ClosePolicy, StopAndCloseStopsThenWaitsUntilNoCopyRuns) {
    for (const auto& script : {
             StopScript{"a batch that ends between files", true, 2, 0, false, false, 0, StopOutcome::copies_ended, 3},
             StopScript{"a last file written after its batch ended", true, 0, 2, false, false, 0,
                        StopOutcome::copies_ended, 3},
             StopScript{"a start stream on a backend without batches", false, 0, 2, false, false, 0,
                        StopOutcome::copies_ended, 3},
             StopScript{"a batch that ended before the stop", true, 0, 0, true, false, 0, StopOutcome::copies_ended, 1},
             StopScript{"a batch that never ends", true, -1, 0, false, false, 0, StopOutcome::time_limit, -1},
             StopScript{"a backend gone silent", true, -1, 0, false, true, 0, StopOutcome::backend_gone, 1},
             StopScript{"a shell that ends meanwhile", true, -1, 0, false, false, 2, StopOutcome::cancelled, 2},
         }) {
        // The handler refers to these, so they are declared before the backend and destroyed after
        // it.
        ClosingFlag quitting;
        std::mutex lock;
        bool stopped = false;
        int batch_questions = 0;
        int activity_questions = 0;
        LoopbackBackend backend([&](const LoopbackBackend::Request& request) -> std::optional<std::string> {
            std::lock_guard guard(lock);
            if (request.line == "POST /api/queue/stop") {
                // Set even when the stop is refused: a 409 means that the copy ended by itself,
                // and the wait must still ask once to confirm it.
                stopped = true;
                if (script.stop_refused) return whole_answer(409, R"({"detail":"No copy is running"})");
                return whole_answer(200, R"({"stopping":true})");
            }
            // Before the stop: the copy that made the window ask.
            if (request.line == "GET /api/queue/batch?items=false") {
                // Counting starts only with the stop, as the test on stopped comes first. The
                // count goes up before the silent return, so an unanswered question counts too.
                // The first value is 1, so a cancel_at of 0 never matches; with 2 the flag is set
                // while question 2 is being answered, and no third may follow.
                if (stopped && ++batch_questions == script.cancel_at) quitting.set();
                if (stopped && script.silent) return std::nullopt;
                if (!script.batch_route) return no_batch;
                // A batch_runs of 0 ends the batch at the first question after the stop, and a
                // negative one keeps it running for good.
                const bool runs = !stopped || script.batch_runs < 0 || batch_questions <= script.batch_runs;
                return batch(runs ? "running" : "stopped");
            }
            if (stopped) ++activity_questions;
            // With file_written at 2, activity questions 1 and 2 still show the file and the third
            // gets the empty list.
            const bool written = !stopped || activity_questions <= script.file_written;
            return written ? writing : nothing_written;
        });
        const CopyQueue queue(backend.port(), request_timeout);
        ClosePolicy policy;
        ASSERT_EQ(policy.close_requested(true), ClosePolicy::Request::ask_backend) << script.name;
        ASSERT_EQ(policy.backend_answered(queue.state()), ClosePolicy::AfterAnswer::ask_user) << script.name;
        ASSERT_EQ(policy.user_answered(true), ClosePolicy::AfterChoice::stop) << script.name;
        EXPECT_EQ(policy.close_requested(true), ClosePolicy::Request::wait) << script.name << ": stopping already";

        const bool limited = script.outcome == StopOutcome::time_limit;
        // Only the batch that never ends gets the short limit; for the others 60 seconds is far
        // beyond what they need, so that the limit cannot be what ends them. The pause of 1 ms
        // keeps the repeated questions quick.
        const CloseTimes times{.request_timeout = request_timeout, .pause = 1ms, .stop_limit = limited ? 50ms : 60s};
        const auto outcome = stop_copy_and_wait(queue, quitting, times);
        EXPECT_EQ(outcome, script.outcome) << script.name;

        const auto requests = backend.requests();
        const auto stop = std::ranges::find(requests, stop_request);
        ASSERT_NE(stop, requests.end()) << script.name;
        // Searching on from the first stop shows that waiting repeats the questions but not the
        // stop.
        EXPECT_EQ(std::count(stop + 1, requests.end(), stop_request), 0) << script.name << ": one stop";
        // The handler changes the counters under this lock, so they are read under it too.
        std::lock_guard guard(lock);
        // How many questions fit into the time limit depends on the machine, so that case asks
        // only for more than one.
        if (script.questions < 0)
            EXPECT_GT(batch_questions, 1) << script.name;
        else
            EXPECT_EQ(batch_questions, script.questions) << script.name;

        // Reaching the time limit or losing the backend still closes the window. Only a shell that
        // is ending anyway leaves the policy in stopping, with no close of its own to confirm.
        const bool closes = outcome != StopOutcome::cancelled;
        EXPECT_EQ(policy.stopped(outcome), closes) << script.name;
        EXPECT_EQ(policy.phase(), closes ? ClosePolicy::Phase::confirmed : ClosePolicy::Phase::stopping) << script.name;
    }
}

}  // namespace
