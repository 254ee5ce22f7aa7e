/*
 * Answers HTTP on a loopback port from a table of canned routes, with faults that can be laid over
 * the answers. The accept loop starts a coroutine per connection; for each request, session() has
 * plan_for() choose the answer and then writes it, well formed or deliberately broken. Routes,
 * faults, paging settings and recorded requests are shared with callers on other threads and are
 * touched under mutex_. The set of live sessions has no lock and belongs to the thread that runs
 * the io_context. Listening begins in the constructor, serving with start(), and stop() makes the
 * coroutines end by failing their pending operations.
 */
#include "fake_service.hpp"

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/json.hpp>
#include <boost/url/parse.hpp>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <tuple>

namespace wayfold::fake {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace bhttp = beast::http;
namespace bj = boost::json;
using tcp = asio::ip::tcp;

namespace {

// Makes an awaited operation hand back its error code as the first tuple element instead of
// throwing, so a client that goes away is an ordinary branch.
constexpr auto nothrow = asio::as_tuple(asio::use_awaitable);

// The four-iterator std::equal copes with texts of different length. The casts matter:
// std::tolower is undefined for a negative char.
bool same_text_ignoring_case(std::string_view a, std::string_view b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
    });
}

// Binary mode keeps line endings as they are in the file, so bodies go out byte for byte.
std::string read_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path.string());
    return {std::istreambuf_iterator<char>(in), {}};
}

// An empty file name means a body given inline or through answer(); its type then follows the
// service, XML for Plex and JSON for the others.
std::string default_content_type(Kind kind, const std::string& file) {
    if (file.ends_with(".xml") || (file.empty() && kind == Kind::plex)) return "text/xml;charset=utf-8";
    if (file.ends_with(".json") || file.empty()) return "application/json; charset=utf-8";
    return "text/plain; charset=utf-8";
}

// Path and query as the client meant them, percent-decoded: "/a%20b?x=1" becomes path "/a b" and
// the pair x, 1.
struct ParsedTarget {
    std::string path;
    Pairs query;
};

ParsedTarget parse(const std::string& target) {
    ParsedTarget out;
    const auto url = boost::urls::parse_origin_form(target);
    // A target that is not in origin form is kept whole as the path, with no query, so it can
    // still be recorded and answered.
    if (!url) return {target, {}};
    out.path = url->path();
    for (const auto& param : url->params()) out.query.emplace_back(param.key, param.value);
    return out;
}

// Parameters beyond the wanted ones do not prevent a match, and an empty `wanted` matches any
// query.
bool has_all(const Pairs& present, const Pairs& wanted) {
    return std::all_of(wanted.begin(), wanted.end(), [&](const auto& pair) {
        return std::find(present.begin(), present.end(), pair) != present.end();
    });
}

// The index of the last fault set for the path, else of the last one set for every path.
std::optional<std::size_t> find_fault(const std::vector<std::pair<std::string, Fault>>& faults,
                                      const std::string& path) {
    // With faults set for "*", "/a" and "*" in that order, "/a" finds index 1 and "/b" finds index
    // 2: a fault for the path itself beats a later "*".
    for (const std::string_view wanted : {std::string_view(path), std::string_view("*")})
        for (std::size_t i = faults.size(); i-- > 0;)
            if (faults[i].first == wanted) return i;
    return std::nullopt;
}

// Bodies are shared and immutable, so a plan can keep one alive after the lock is released, even
// if its route has changed since, and without copying it.
std::shared_ptr<const std::string> text(std::string body) {
    return std::make_shared<const std::string>(std::move(body));
}

bool is_section_listing(std::string_view path) {
    // The prefix has 18 characters and the suffix 4, so more than 22 means there is something
    // between them. "/library/sections/1/all" has 23 and passes; "/library/sections/all", where
    // the two overlap on a slash, has 21 and does not.
    return path.starts_with("/library/sections/") && path.ends_with("/all") && path.size() > 22;
}

// A paging value asked for in a header or, as Plex also takes it, in the query.
std::optional<std::size_t> paging_value(const RecordedRequest& request, const Pairs& query, const std::string& name) {
    // The header wins over the query, and the first of several query values wins over the rest.
    // Header names match in any case, query names exactly.
    std::optional<std::string> text = request.header(name);
    for (const auto& [key, value] : query)
        if (!text && key == name) text = value;
    if (!text) return std::nullopt;
    // Text that does not start with a number, or a number out of range, counts as not asked for.
    try {
        return std::stoul(*text);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

// Names match exactly. The exception for an unknown one is turned into a 400 answer by control().
BodyFault body_fault_named(std::string_view name) {
    for (const auto& [named, fault] :
         {std::pair{"malformed", BodyFault::malformed}, std::pair{"truncated", BodyFault::truncated},
          std::pair{"reset", BodyFault::reset}, std::pair{"endless", BodyFault::endless}})
        if (name == named) return fault;
    throw std::invalid_argument("unknown body_fault '" + std::string(name) + "'");
}

// For the answers whose head is written by hand because their body will not match it; 404 gives
// "HTTP/1.1 404 Not Found" and a line end.
std::string status_line(unsigned status) {
    return "HTTP/1.1 " + std::to_string(status) + " " +
           std::string(bhttp::obsolete_reason(static_cast<bhttp::status>(status))) + "\r\n";
}

// One chunk of blank space, sent over and over for an endless body.
const std::string& blank_chunk() {
    // The size line is hexadecimal and has to agree with the payload: 10000 is 0x10000, or 65536
    // bytes.
    static const std::string chunk = "10000\r\n" + std::string(0x10000, ' ') + "\r\n";
    return chunk;
}

// Writes `body` in slices, each once the link would have carried it. A write held up by a full
// receiver is not made up for later: a link is never faster than its speed.
asio::awaitable<bool> write_paced(beast::tcp_stream& stream, asio::steady_timer& timer, std::string_view body,
                                  std::uint64_t bytes_per_second) {
    constexpr std::size_t SLICE = 64 * 1024;
    // `due` is an absolute time that moves on by one slice at a time, so the time a write takes is
    // not added to the pace.
    auto due = std::chrono::steady_clock::now();
    for (std::size_t at = 0; at < body.size(); at += SLICE) {
        const std::string_view slice = body.substr(at, SLICE);
        // At 1,000,000 bytes per second a full slice of 65536 bytes takes 65.536 ms; a shorter
        // last slice takes less. The speed must not be zero, which session() checks before it
        // calls this.
        const std::chrono::nanoseconds slice_time(slice.size() * 1'000'000'000ull / bytes_per_second);
        due += slice_time;
        timer.expires_at(due);
        // The wait's result can be ignored: when stop() cancels the timer it has already closed
        // the socket, so the write below fails and ends the loop.
        co_await timer.async_wait(nothrow);
        // Suppose slices take 65 ms and this one was due at 100 ms. If its write ends at 120 ms
        // the next is still due at 165 ms; if it ends at 200 ms, the next is due at 265 ms.
        auto [ec, n] = co_await asio::async_write(stream, asio::buffer(slice.data(), slice.size()), nothrow);
        if (ec) co_return false;
        // A late wake-up is made up for by the next slice; a full receiver is not.
        if (const auto now = std::chrono::steady_clock::now(); now - due > slice_time) due = now;
    }
    co_return true;
}

// Writes `body` a byte at a time, `interval` apart.
asio::awaitable<bool> write_dripped(beast::tcp_stream& stream, asio::steady_timer& timer, std::string_view body,
                                    std::chrono::milliseconds interval) {
    // A reference, not a copy: the write is given the address of the byte inside `body`.
    for (const char& byte : body) {
        // Counted from the end of the previous write, and the first byte waits too, so 1000 bytes
        // at 10 ms take at least 10 seconds.
        timer.expires_after(interval);
        co_await timer.async_wait(nothrow);
        auto [ec, n] = co_await asio::async_write(stream, asio::buffer(&byte, 1), nothrow);
        if (ec) co_return false;
    }
    co_return true;
}

}  // namespace

std::string_view kind_name(Kind kind) {
    switch (kind) {
        case Kind::radarr: return "radarr";
        case Kind::sonarr: return "sonarr";
        case Kind::plex: return "plex";
    }
    return "";
}

// Returns the first match; later headers of the same name are not looked at.
std::optional<std::string> RecordedRequest::header(std::string_view name) const {
    for (const auto& [key, value] : headers)
        if (same_text_ignoring_case(key, name)) return value;
    return std::nullopt;
}

std::string RecordedRequest::path() const { return parse(target).path; }

// Reads the table and its body files once, so later changes on disk are not seen. The order of the
// entries is kept and matters: plan_for() takes the first match, so an entry with a query must
// stand before one for the same path without it.
std::vector<Route> load_routes(const std::filesystem::path& folder, Kind kind) {
    const auto file = folder / "routes.json";
    // No table is not an error: the service starts without routes and answers authorised requests
    // with 404 until answer() adds some.
    if (!std::filesystem::exists(file)) return {};
    const bj::value document = bj::parse(read_file(file));
    std::vector<Route> routes;
    for (const bj::value& item : document.as_array()) {
        const bj::object& entry = item.as_object();
        Route route;
        // The one required key: at() throws when it is missing. Absent optional keys leave the
        // defaults of Route or are filled in below.
        route.path = bj::value_to<std::string>(entry.at("path"));
        if (const auto* query = entry.if_contains("query"))
            for (const auto& [key, value] : query->as_object())
                route.query.emplace_back(std::string(key), bj::value_to<std::string>(value));
        if (const auto* auth = entry.if_contains("auth")) route.auth = auth->as_bool();
        if (const auto* status = entry.if_contains("status")) route.status = bj::value_to<unsigned>(*status);
        std::string file_name;
        if (const auto* name = entry.if_contains("file")) {
            file_name = bj::value_to<std::string>(*name);
            // The name is relative to the folder of the table. When an entry has both "file" and
            // "body", the file is used.
            route.body = text(read_file(folder / file_name));
        } else {
            route.body = text(entry.contains("body") ? bj::value_to<std::string>(entry.at("body")) : "");
        }
        route.content_type = entry.contains("content_type") ? bj::value_to<std::string>(entry.at("content_type"))
                                                            : default_content_type(kind, file_name);
        routes.push_back(std::move(route));
    }
    return routes;
}

// What to do with one request, decided under the lock and carried out by session() without it.
// Unless `drop` is set, `body` must be set, if only to an empty string, because session()
// dereferences it.
struct FakeService::Plan {
    bool drop = false;
    std::chrono::milliseconds delay{0};
    BodyFault body_fault = BodyFault::none;
    std::uint64_t bytes_per_second = 0;
    std::chrono::milliseconds drip{0};
    unsigned status = 200;
    std::string content_type;
    std::string location;
    std::shared_ptr<const std::string> body;
};

FakeService::FakeService(asio::io_context& io, Kind kind, std::string secret, std::vector<Route> routes,
                         unsigned short port)
    : kind_(kind), secret_(std::move(secret)), acceptor_(io), routes_(std::move(routes)) {
    // Opening, binding and listening all happen here, so a port that is taken throws to the
    // caller, and clients can already connect before start(); they wait in the backlog.
    const tcp::endpoint endpoint(asio::ip::make_address("127.0.0.1"), port);
    acceptor_.open(endpoint.protocol());
    acceptor_.set_option(asio::socket_base::reuse_address(true));
    acceptor_.bind(endpoint);
    acceptor_.listen();
    // Read back from the socket, because with port 0 the system has just picked the number.
    port_ = acceptor_.local_endpoint().port();
}

FakeService::~FakeService() = default;

// Returns at once; the loop runs on the thread that runs the io_context. The coroutines use this
// object, so it has to outlive them while that thread is running.
void FakeService::start() { asio::co_spawn(acceptor_.get_executor(), accept_loop(), asio::detached); }

// What stop() ends of a session: its connection, and the timer it waits on between writes.
struct FakeService::Session {
    // Refers to the socket inside the session's coroutine frame, so it is valid for as long as the
    // session is in the set.
    tcp::socket& socket;
    asio::steady_timer timer;
};

// Must run on the io_context's thread, as sessions_ has no lock. The calls below only queue the
// completions of pending operations; the coroutines resume later and take themselves out of the
// set then, not during this loop.
void FakeService::stop() {
    boost::system::error_code ignored;
    acceptor_.close(ignored);
    for (Session* session : *sessions_) {
        // Windows ends a pending send when its socket is closed; Wine only when it is cancelled.
        session->socket.cancel(ignored);
        session->socket.shutdown(tcp::socket::shutdown_both, ignored);
        session->socket.close(ignored);
        // Ends a delay or a pause between writes early; the session then goes on to use its closed
        // socket, gets an error and leaves.
        session->timer.cancel();
    }
}

// Goes in front of the existing routes, so the latest answer wins over earlier ones and over the
// loaded table. The route needs the secret, and its content type follows the service, not the
// body.
void FakeService::answer(std::string path, std::string body, unsigned status, Pairs query) {
    Route route{std::move(path),      std::move(query), true, status, default_content_type(kind_, ""),
                text(std::move(body))};
    std::lock_guard lock(mutex_);
    routes_.insert(routes_.begin(), std::move(route));
}

// faults_ and fault_matches_ run in parallel: the count at an index belongs to the fault at the
// same index, so both change under one lock. Setting a fault again for a path starts a new count
// from 0.
void FakeService::set_fault(std::string path, Fault fault) {
    std::lock_guard lock(mutex_);
    faults_.emplace_back(std::move(path), std::move(fault));
    fault_matches_.push_back(0);
}

void FakeService::clear_faults() {
    std::lock_guard lock(mutex_);
    faults_.clear();
    fault_matches_.clear();
}

void FakeService::set_paging(Paging paging) {
    std::lock_guard lock(mutex_);
    paging_ = paging;
}

// Returns a copy, since the server's thread may append to the list as soon as the lock is
// released.
std::vector<RecordedRequest> FakeService::requests() const {
    std::lock_guard lock(mutex_);
    return requests_;
}

void FakeService::clear_requests() {
    std::lock_guard lock(mutex_);
    requests_.clear();
}

// Either the header or the query parameter is enough. A missing header compares unequal to the
// secret, as an empty optional does.
bool FakeService::authorised(const RecordedRequest& request, const Pairs& query) const {
    const std::string_view header = kind_ == Kind::plex ? "X-Plex-Token" : "X-Api-Key";
    const std::string_view parameter = kind_ == Kind::plex ? "X-Plex-Token" : "apikey";
    if (request.header(header) == secret_) return true;
    return std::find(query.begin(), query.end(), std::pair(std::string(parameter), secret_)) != query.end();
}

FakeService::Plan FakeService::plan_for(const std::string& method, const std::string& target, Pairs headers,
                                        const std::string& body) {
    const ParsedTarget parsed = parse(target);
    // Before the lock is taken, because control() calls methods that lock mutex_ themselves. A
    // path it does not know goes on as an ordinary request.
    if (parsed.path.starts_with("/__fake/"))
        if (auto plan = control(method, parsed.path, body)) return *plan;

    std::lock_guard lock(mutex_);
    // Recorded before faults and the secret are looked at, so dropped and refused requests show up
    // in requests() as well.
    requests_.push_back({method, target, std::move(headers)});
    Plan plan;
    // Points into faults_, which cannot change while the lock is held.
    const Fault* fault = nullptr;
    // With `after` at 2, the first two matches see counts 0 and 1 and pass, and the third sees 2
    // and gets the fault. A path's own fault hides a "*" fault even while it is still letting
    // requests pass.
    if (const auto found = find_fault(faults_, parsed.path))
        if (fault_matches_[*found]++ >= faults_[*found].second.after) fault = &faults_[*found].second;
    if (fault) {
        plan.drop = fault->drop;
        plan.delay = fault->delay;
        plan.body_fault = fault->body_fault;
        plan.bytes_per_second = fault->bytes_per_second;
        plan.drip = fault->drip;
        // A redirect needs neither route nor secret. The target is appended with its query: "/new"
        // and "/a?x=1" give "/new/a?x=1".
        if (!fault->redirect.empty()) {
            plan.status = fault->status.value_or(302);
            plan.location = fault->redirect + target;
            plan.content_type = "text/plain";
            plan.body = text(fault->body);
            return plan;
        }
        // Replaces the whole answer, again before the route and the secret are looked at. With
        // keep_body the normal path is taken, and the status is put on the route's answer further
        // down.
        if (fault->status && !fault->keep_body) {
            plan.status = *fault->status;
            plan.content_type = default_content_type(kind_, "");
            plan.body = text(fault->body);
            return plan;
        }
    }

    const auto route = std::find_if(routes_.begin(), routes_.end(), [&](const Route& candidate) {
        return candidate.path == parsed.path && has_all(parsed.query, candidate.query);
    });
    const bool open = route != routes_.end() && !route->auth;
    // Checked before the route's absence, so a client without the secret gets 401 for an unknown
    // path too, not 404.
    if (!open && !authorised(requests_.back(), parsed.query)) {
        plan.status = 401;
        plan.content_type = kind_ == Kind::plex ? "text/html" : "text/plain";
        plan.body =
            text(kind_ == Kind::plex
                     ? "<html><head><title>Unauthorized</title></head><body><h1>401 Unauthorized</h1></body></html>"
                     : "");
    } else if (route == routes_.end()) {
        plan.status = 404;
        plan.content_type = "text/plain";
        plan.body = text("Not Found");
    } else {
        plan.status = fault && fault->status ? *fault->status : route->status;
        plan.content_type = route->content_type;
        plan.body = route->body;
        // Tests the planned status, so a listing given another status by a fault keeps its whole
        // body.
        if (kind_ == Kind::plex && is_section_listing(parsed.path) && plan.status == 200)
            page(plan, requests_.back(), parsed.query);
    }
    return plan;
}

// A Plex section listing answered as a page when asked for one, as the paging settings say.
void FakeService::page(Plan& plan, const RecordedRequest& request, const Pairs& query) const {
    // Called with mutex_ held, which is why paging_ can be read here without locking.
    const auto size = paging_value(request, query, "X-Plex-Container-Size");
    if (!size && paging_.required) {
        plan.status = 400;
        plan.content_type = "text/html";
        plan.body = text("<html><head><title>Bad Request</title></head><body><h1>400 Bad Request</h1></body></html>");
        return;
    }
    if (!size || !paging_.honoured) return;
    const std::size_t start = paging_value(request, query, "X-Plex-Container-Start").value_or(0);
    // A cap of 0 means no cap. Asked for 100 with a cap of 50, the page holds at most 50.
    const std::size_t given = paging_.cap ? std::min(*size, paging_.cap) : *size;
    // Puts a new string in the plan and leaves the route's shared body alone. Without a result
    // from plex_page() the full listing is sent.
    if (auto paged = plex_page(*plan.body, start, given)) plan.body = text(std::move(*paged));
}

// The control endpoints under /__fake/, for a server run as its own process; never recorded.
std::optional<FakeService::Plan> FakeService::control(const std::string& method, const std::string& path,
                                                      const std::string& body) {
    // The answer unless a branch changes it: status 200 and an empty JSON object.
    Plan plan;
    plan.content_type = "application/json";
    plan.body = text("{}");
    if (path == "/__fake/requests" && method == "GET") {
        bj::array list;
        for (const RecordedRequest& request : requests()) {
            bj::array headers;
            // Name and value pairs in an array, not an object, so that repeated headers and their
            // order survive.
            for (const auto& [name, value] : request.headers)
                headers.push_back(bj::array{bj::string(name), bj::string(value)});
            list.push_back(bj::object{{"method", request.method}, {"target", request.target}, {"headers", headers}});
        }
        plan.body = text(bj::serialize(list));
    } else if (path == "/__fake/requests" && method == "DELETE") {
        clear_requests();
    } else if (path == "/__fake/faults" && method == "DELETE") {
        clear_faults();
    } else if (path == "/__fake/faults" && method == "PUT") {
        try {
            const bj::object spec = bj::parse(body).as_object();
            Fault fault;
            if (const auto* status = spec.if_contains("status")) fault.status = bj::value_to<unsigned>(*status);
            if (const auto* text_body = spec.if_contains("body")) fault.body = bj::value_to<std::string>(*text_body);
            if (const auto* delay = spec.if_contains("delay_ms"))
                fault.delay = std::chrono::milliseconds(bj::value_to<std::int64_t>(*delay));
            if (const auto* drop = spec.if_contains("drop")) fault.drop = drop->as_bool();
            if (const auto* keep = spec.if_contains("keep_body")) fault.keep_body = keep->as_bool();
            if (const auto* to = spec.if_contains("redirect")) fault.redirect = bj::value_to<std::string>(*to);
            if (const auto* after = spec.if_contains("after")) fault.after = bj::value_to<std::size_t>(*after);
            if (const auto* drip = spec.if_contains("drip_ms"))
                fault.drip = std::chrono::milliseconds(bj::value_to<std::int64_t>(*drip));
            if (const auto* pace = spec.if_contains("bytes_per_second"))
                fault.bytes_per_second = bj::value_to<std::uint64_t>(*pace);
            if (const auto* kind = spec.if_contains("body_fault"))
                fault.body_fault = body_fault_named(kind->as_string());
            // Last in the try block, so a spec with a bad field or no path sets nothing and gets a
            // 400.
            set_fault(bj::value_to<std::string>(spec.at("path")), std::move(fault));
        } catch (const std::exception& error) {
            plan.status = 400;
            plan.body = text(bj::serialize(bj::object{{"error", error.what()}}));
        }
    } else if (path == "/__fake/paging" && method == "PUT") {
        try {
            const bj::object spec = bj::parse(body).as_object();
            // Starts from the defaults, so a key left out is reset, not kept from the previous
            // settings.
            Paging paging;
            if (const auto* honoured = spec.if_contains("honoured")) paging.honoured = honoured->as_bool();
            if (const auto* required = spec.if_contains("required")) paging.required = required->as_bool();
            if (const auto* cap = spec.if_contains("cap")) paging.cap = bj::value_to<std::size_t>(*cap);
            set_paging(paging);
        } catch (const std::exception& error) {
            plan.status = 400;
            plan.body = text(bj::serialize(bj::object{{"error", error.what()}}));
        }
    } else {
        return std::nullopt;
    }
    return plan;
}

asio::awaitable<void> FakeService::accept_loop() {
    while (true) {
        auto [ec, socket] = co_await acceptor_.async_accept(nothrow);
        // The second test covers an accept that had already completed, with or without an error,
        // when stop() closed the acceptor.
        if (ec == asio::error::operation_aborted || !acceptor_.is_open()) co_return;
        // Any other error concerns a single connection attempt, so the service keeps accepting.
        if (ec) continue;
        ++accepted_;
        asio::co_spawn(acceptor_.get_executor(), session(std::move(socket)), asio::detached);
    }
}

// Serves one connection, request after request, until an error, a fault or the lack of keep-alive
// ends it. The order of the locals matters: `leave` is destroyed before `self` and `stream`, so
// the set does not hold a pointer to a dead session.
asio::awaitable<void> FakeService::session(tcp::socket socket) {
    static const std::string NOT_A_DOCUMENT = "<<< neither JSON nor XML";
    beast::tcp_stream stream(std::move(socket));
    Session self{stream.socket(), asio::steady_timer(stream.get_executor())};
    struct Leave {
        // Shared, not a reference to the service: a coroutine still suspended when the loop was
        // stopped is destroyed with the io_context, which in FakeMediaServer happens after the
        // services are gone.
        std::shared_ptr<std::unordered_set<Session*>> sessions;
        Session* self;
        ~Leave() { sessions->erase(self); }
    } leave{sessions_, &self};
    sessions_->insert(&self);
    // Outside the loop because a read may take in the start of the next request, which has to be
    // kept for the next round.
    beast::flat_buffer buffer;
    while (true) {
        bhttp::request_parser<bhttp::string_body> parser;
        auto [ec, n] = co_await bhttp::async_read(stream, buffer, parser, nothrow);
        if (ec) break;
        auto request = parser.release();
        Pairs headers;
        for (const auto& field : request) headers.emplace_back(field.name_string(), field.value());
        const Plan plan = plan_for(std::string(request.method_string()), std::string(request.target()),
                                   std::move(headers), request.body());
        // Comes before the drop, so a fault with both holds the client for the delay and then
        // closes without an answer.
        if (plan.delay.count() > 0) {
            self.timer.expires_after(plan.delay);
            co_await self.timer.async_wait(nothrow);
        }
        if (plan.drop) break;
        const std::string& body = *plan.body;

        if (plan.body_fault == BodyFault::truncated || plan.body_fault == BodyFault::reset) {
            // Announces more than is sent: a body of 100 bytes announces 100 and sends 50. The
            // minimum of 16 keeps that true for an empty body, which announces 16 and sends none.
            const std::size_t announced = std::max<std::size_t>(body.size(), 16);
            const std::string head = status_line(plan.status) + "Content-Type: " + plan.content_type +
                                     "\r\nContent-Length: " + std::to_string(announced) +
                                     "\r\nConnection: close\r\n\r\n";
            const std::array pieces{asio::buffer(head), asio::buffer(body.data(), body.size() / 2)};
            co_await asio::async_write(stream, pieces, nothrow);
            if (plan.body_fault == BodyFault::reset) {
                // Closing with a zero linger time sends RST instead of FIN.
                boost::system::error_code ignored;
                stream.socket().set_option(asio::socket_base::linger(true, 0), ignored);
                stream.socket().close(ignored);
                // Returns without reaching the shutdown at the end, which belongs to an orderly
                // close.
                co_return;
            }
            break;
        }
        if (plan.body_fault == BodyFault::endless) {
            const std::string head = status_line(plan.status) + "Content-Type: " + plan.content_type +
                                     "\r\nTransfer-Encoding: chunked\r\n\r\n";
            std::ostringstream first;
            // The route's body goes first as a chunk of its own, its size in hexadecimal: 300
            // bytes give "12c". An empty body is left out, because a chunk of size 0 would end the
            // answer.
            if (!body.empty()) first << std::hex << body.size() << "\r\n" << body << "\r\n";
            const std::string opening = head + first.str();
            // Only an error ends the writing: the client leaves, or stop() closes the socket.
            auto [ec, n] = co_await asio::async_write(stream, asio::buffer(opening), nothrow);
            while (!ec) std::tie(ec, n) = co_await asio::async_write(stream, asio::buffer(blank_chunk()), nothrow);
            break;
        }
        // A view into the plan's body, which lives until the end of this round and so outlasts the
        // writes.
        std::string_view sent = body;
        if (plan.body_fault == BodyFault::malformed)
            sent = body.size() < 2 ? std::string_view(NOT_A_DOCUMENT) : sent.substr(0, body.size() / 2);

        // span_body refers to the bytes without copying them, even for a large listing.
        bhttp::response<bhttp::span_body<const char>> response{static_cast<bhttp::status>(plan.status),
                                                               request.version()};
        response.set(bhttp::field::server, "wayfold-fake-" + std::string(kind_name(kind_)));
        response.set(bhttp::field::content_type, plan.content_type);
        if (!plan.location.empty()) response.set(bhttp::field::location, plan.location);
        response.body() = {sent.data(), sent.size()};
        response.keep_alive(request.keep_alive());
        // Has to follow the body, from which it takes Content-Length. A malformed answer therefore
        // announces its shortened length and is complete as HTTP; just its content is broken.
        response.prepare_payload();
        if (plan.bytes_per_second > 0 || plan.drip.count() > 0) {
            // The serializer is used for the head alone; the body's bytes then go straight to the
            // stream at the chosen pace. When both are set, the drip wins over the speed.
            bhttp::response_serializer<bhttp::span_body<const char>> serializer(response);
            auto [head_ec, head_n] = co_await bhttp::async_write_header(stream, serializer, nothrow);
            const bool sent_all =
                !head_ec &&
                (plan.drip.count() > 0 ? co_await write_dripped(stream, self.timer, sent, plan.drip)
                                       : co_await write_paced(stream, self.timer, sent, plan.bytes_per_second));
            if (!sent_all || !response.keep_alive()) break;
            continue;
        }
        auto [write_ec, written] = co_await bhttp::async_write(stream, response, nothrow);
        if (write_ec || !response.keep_alive()) break;
    }
    boost::system::error_code ignored;
    stream.socket().shutdown(tcp::socket::shutdown_both, ignored);
}

}  // namespace wayfold::fake
