// One fake outside server (Radarr, Sonarr or Plex) on a loopback port: answers from a route
// table, checks the key or token, records every request, and injects faults on demand.
// Configuration calls are safe from any thread while the server runs.
#pragma once
#include "plex_paging.hpp"

#include <boost/asio/awaitable.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <vector>

namespace wayfold::fake {

enum class Kind { radarr, sonarr, plex };
std::string_view kind_name(Kind kind);

using Pairs = std::vector<std::pair<std::string, std::string>>;

struct Route {
    std::string path;  // decoded path, matched exactly
    Pairs query;       // decoded parameters that must all be present with these values
    bool auth = true;  // false: answered without checking the key or token
    unsigned status = 200;
    std::string content_type;
    std::shared_ptr<const std::string> body;
};

// Loads <folder>/routes.json (see README.md); no folder gives no routes.
std::vector<Route> load_routes(const std::filesystem::path& folder, Kind kind);

enum class BodyFault {
    none,
    malformed,  // only the first half of the body, with a matching length: broken JSON or XML
    truncated,  // the full length announced, half the body sent, then the connection closed
    reset,      // the full length announced, half the body sent, then the connection reset (RST)
    endless,    // a chunked body that never ends: the body, then blank space until the client leaves
};

struct Fault {
    std::optional<unsigned> status;  // answer this status (with `body`) instead of the route's
    std::string body;
    bool keep_body = false;              // with `status`: the route's own body under that status, keys checked
    std::chrono::milliseconds delay{0};  // wait before answering
    BodyFault body_fault = BodyFault::none;
    bool drop = false;  // close the connection without any answer
    // Answer 302 (or `status`) with a Location of this base URL ("http://127.0.0.1:9") followed by
    // the request's own target.
    std::string redirect;
    // Send the body no faster than this, as a link of that speed would (0: as fast as it goes).
    std::uint64_t bytes_per_second = 0;
    // Send the body a byte at a time, this long apart, as a server that only keeps the
    // connection alive would (0: as fast as it goes).
    std::chrono::milliseconds drip{0};
    // The fault spares this many of the requests it matches first, as a listing's later page.
    std::size_t after = 0;
};

struct RecordedRequest {
    std::string method;
    std::string target;                                              // path with query, as sent
    Pairs headers;                                                   // in the order sent
    std::optional<std::string> header(std::string_view name) const;  // name compared without case
    std::string path() const;                                        // decoded, without the query
};

class FakeService {
public:
    // Binds 127.0.0.1:port (0 picks a free port); throws boost::system::system_error.
    FakeService(boost::asio::io_context& io, Kind kind, std::string secret, std::vector<Route> routes,
                unsigned short port);
    ~FakeService();

    Kind kind() const { return kind_; }
    unsigned short port() const { return port_; }
    std::string base_url() const { return "http://127.0.0.1:" + std::to_string(port_); }

    // Serves `body` at `path` (before every route of the folder); `query` narrows the match.
    void answer(std::string path, std::string body, unsigned status = 200, Pairs query = {});
    // A fault for requests to `path` ("*" for every path); the last one set for a path wins.
    void set_fault(std::string path, Fault fault);
    void clear_faults();
    // How Plex's section listings are paged (honoured as asked, without a cap, by default).
    void set_paging(Paging paging);
    std::vector<RecordedRequest> requests() const;
    void clear_requests();
    std::size_t connections_accepted() const { return accepted_; }

    void start();  // accepts on the io_context until stop()
    // On the io_context's thread: takes no more connections, closes those open and wakes their
    // sessions, so that the io_context runs out of work.
    void stop();

private:
    struct Plan;
    struct Session;
    boost::asio::awaitable<void> accept_loop();
    boost::asio::awaitable<void> session(boost::asio::ip::tcp::socket socket);
    Plan plan_for(const std::string& method, const std::string& target, Pairs headers, const std::string& body);
    std::optional<Plan> control(const std::string& method, const std::string& path, const std::string& body);
    bool authorised(const RecordedRequest& request, const Pairs& query) const;
    // Pages a section listing's answer as `paging_` says.
    void page(Plan& plan, const RecordedRequest& request, const Pairs& query) const;

    Kind kind_;
    std::string secret_;
    boost::asio::ip::tcp::acceptor acceptor_;
    unsigned short port_ = 0;
    // Shared with the sessions, which may outlive the service when the io_context is stopped.
    std::shared_ptr<std::unordered_set<Session*>> sessions_ = std::make_shared<std::unordered_set<Session*>>();

    mutable std::mutex mutex_;
    std::vector<Route> routes_;  // programmatic routes first
    std::vector<std::pair<std::string, Fault>> faults_;
    std::vector<std::size_t> fault_matches_;  // of each fault, the requests it matched
    Paging paging_;
    std::vector<RecordedRequest> requests_;
    std::atomic<std::size_t> accepted_ = 0;
};

}  // namespace wayfold::fake
