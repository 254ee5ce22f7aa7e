/*
 * Asks the backend over loopback HTTP how many copies are in flight and tells it to stop them.
 * stop_copies_and_wait sends one stop, then polls the activity until no copy is left, an answer
 * fails, time runs out or the flag is set. An unusable answer stays distinct from a count of zero.
 */
#include "copy_queue.hpp"

#include "loopback_http.hpp"

#include <boost/json/parse.hpp>
#include <boost/url/parse.hpp>

namespace wayfold::shell {

CopyQueue::CopyQueue(std::uint16_t port, std::chrono::milliseconds request_timeout)
    : port_(port), request_timeout_(request_timeout) {}

std::optional<std::size_t> CopyQueue::copies_in_flight() const {
    const auto answer =
        exchange_on_loopback(port_, loopback_request("GET", port_, "/api/queue/activity"), request_timeout_);
    if (!answer || answer->status != 200 || !answer->body) return std::nullopt;
    return copies_in_activity(*answer->body);
}

bool CopyQueue::stop_now() const {
    const auto answer = exchange_on_loopback(
        port_, loopback_request("POST", port_, "/api/queue/stop", R"({"when":"now"})"), request_timeout_);
    return answer && answer->status >= 200 && answer->status <= 299;
}

// An array of two entries under "copying" gives 2 and an empty one 0; a missing member or another
// type gives no count.
std::optional<std::size_t> copies_in_activity(std::string_view body) {
    boost::system::error_code error;
    const auto value = boost::json::parse(body, error);
    if (error || !value.is_object()) return std::nullopt;
    const auto* copying = value.get_object().if_contains("copying");
    if (!copying || !copying->is_array()) return std::nullopt;
    return copying->get_array().size();
}

StopOutcome stop_copies_and_wait(const CopyQueue& queue, ClosingFlag& cancel, std::chrono::milliseconds pause,
                                 std::chrono::milliseconds time_limit) {
    const auto start = std::chrono::steady_clock::now();
    // A refusal (the batch ended meanwhile, or a copy outlives its batch) still leaves the
    // activity to watch.
    (void)queue.stop_now();
    while (!cancel.is_set()) {
        const auto copies = queue.copies_in_flight();
        if (!copies) return StopOutcome::backend_gone;
        if (*copies == 0) return StopOutcome::copies_ended;
        // Tested after the count, so copies found ended at the limit still count as ended.
        if (std::chrono::steady_clock::now() - start >= time_limit) return StopOutcome::time_limit;
        cancel.wait_for(pause);
    }
    return StopOutcome::cancelled;
}

// Compares parsed parts, as a text prefix ending in port 808 would also accept 8080.
bool is_backend_page(std::string_view address, std::uint16_t port) {
    const auto uri = boost::urls::parse_uri(address);
    if (!uri) return false;
    return uri->scheme_id() == boost::urls::scheme::http && !uri->has_userinfo() &&
           uri->host_type() == boost::urls::host_type::ipv4 && uri->encoded_host() == "127.0.0.1" && uri->has_port() &&
           uri->port_number() == port;
}

}  // namespace wayfold::shell
