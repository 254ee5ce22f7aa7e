#include "copy_queue.hpp"

#include "loopback_http.hpp"

#include <boost/json/parse.hpp>
#include <boost/url/parse.hpp>

namespace wayfold::shell {

namespace {

// Asked without its items, the batch record is short; one that lists them anyway (up to the
// 50,000 a batch may have) is still read.
constexpr std::uint64_t batch_record_limit = 64 * 1024 * 1024;

// The batch record's {"state": ...}: "running" while it runs, another state once it ended.
bool batch_runs(std::string_view body) {
    boost::system::error_code error;
    const auto value = boost::json::parse(body, error);
    if (error || !value.is_object()) return false;
    const auto* state = value.get_object().if_contains("state");
    return state && state->is_string() && state->get_string() == "running";
}

}  // namespace

const char* text(CopyState state) {
    switch (state) {
        case CopyState::none: return "none";
        case CopyState::running: return "running";
        case CopyState::unanswered: break;
    }
    return "unanswered";
}

CopyQueue::CopyQueue(std::uint16_t port, std::chrono::milliseconds request_timeout)
    : port_(port), request_timeout_(request_timeout) {}

CopyState CopyQueue::state() const {
    const auto batch = exchange_on_loopback(port_, loopback_request("GET", port_, "/api/queue/batch?items=false"),
                                            request_timeout_, batch_record_limit);
    // Gone or hung: the activity would not be answered either, and the window would wait for it.
    if (!batch) return CopyState::unanswered;
    if (batch->status == 200 && batch_runs(batch->body)) return CopyState::running;
    const auto activity =
        exchange_on_loopback(port_, loopback_request("GET", port_, "/api/queue/activity"), request_timeout_);
    if (!activity || activity->status != 200) return CopyState::unanswered;
    const auto copies = copies_in_activity(activity->body);
    if (!copies) return CopyState::unanswered;
    return *copies > 0 ? CopyState::running : CopyState::none;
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

// Compares parsed parts, as a text prefix ending in port 808 would also accept 8080.
bool is_backend_page(std::string_view address, std::uint16_t port) {
    const auto uri = boost::urls::parse_uri(address);
    if (!uri) return false;
    return uri->scheme_id() == boost::urls::scheme::http && !uri->has_userinfo() &&
           uri->host_type() == boost::urls::host_type::ipv4 && uri->encoded_host() == "127.0.0.1" && uri->has_port() &&
           uri->port_number() == port;
}

}  // namespace wayfold::shell
