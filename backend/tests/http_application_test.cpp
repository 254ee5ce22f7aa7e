// The request handling as a function from request to answer: guards, routing, decoding, errors.
#include "core/error_kinds.hpp"
#include "core/json/records.hpp"
#include "http/application.hpp"

#include <boost/asio.hpp>
#include <boost/json.hpp>
#include <gtest/gtest.h>

using namespace wayfold;
using namespace wayfold::http;
namespace asio = boost::asio;
namespace bj = boost::json;

namespace {

// Given to the application as its own port. The Host and Origin literals below spell out 7842, so
// changing this value means changing them too.
constexpr unsigned short PORT = 7842;

// Body type for the sample routes, with one field each of text, integer, boolean and list, so that
// conversions and mismatches of each can be provoked.
struct Sample {
    std::string name;
    std::int64_t count = 1;
    bool flag = false;
    std::vector<std::string> items;
    // Only name must be present. A body of {"name": "x"} is accepted, and the other members keep
    // their defaults.
    static constexpr std::array required_fields{std::string_view("name")};
};
// The JSON code sees only members listed here, and the tests expect encoded output in this order.
// A new field has to be added to the list as well as to the struct.
BOOST_DESCRIBE_STRUCT(Sample, (), (name, count, flag, items))

struct Paging {
    // Nothing is marked as required, so a query may leave out either field and keep its default.
    std::int64_t page = 1;
    std::string q;
};
BOOST_DESCRIBE_STRUCT(Paging, (), (page, q))

Router sample_router() {
    // The routes cover blocking and async handlers, with no typed input, a body, a query, or both.
    // Handlers receive the typed values after the context, in the order of the template arguments.
    Router router;
    router.group("/api/things")
        .blocking<Body<Sample>>(
            Verb::post, "",
            [](RequestContext&, const Sample& sample) -> Reply { return json_response(json::encode(sample)); })
        .async(Verb::get, "/{thing_id:int}",
               [](RequestContext& cx) -> asio::awaitable<Reply> {
                   // The :int in the pattern does not decide whether the route matches:
                   // /api/things/abc still arrives at this route and answers 422 with the location
                   // path, thing_id.
                   co_return json_response(bj::object{{"id", cx.path_int("thing_id")}});
               })
        .blocking<Query<Paging>>(
            Verb::get, "",
            [](RequestContext&, const Paging& paging) -> Reply { return json_response(json::encode(paging)); })
        .async<Query<Paging>, Body<Sample>>(
            Verb::put, "/{thing_id:int}",
            [](RequestContext& cx, const Paging& paging, const Sample& sample) -> asio::awaitable<Reply> {
                co_return json_response(
                    bj::object{{"id", cx.path_int("thing_id")}, {"page", paging.page}, {"name", sample.name}});
            })
        .blocking(Verb::get, "/fail/{kind}", [](RequestContext& cx) -> Reply {
            // One route throws every error kind, chosen by the last path segment. An unlisted name
            // such as "other" falls through to the plain runtime_error, whose text "boom" must not
            // appear in the answer.
            const std::string_view kind = cx.path_param("kind");
            if (kind == "not_found") throw NotFound("Path not found: /x");
            if (kind == "bad_input") throw BadInput("No TV folder is set");
            if (kind == "conflict") throw Conflict("No copy is running");
            if (kind == "disk") throw DiskError("No space left on device");
            // The two forms of OutsideError read differently: a text gives "Radarr unavailable:
            // Connection refused", a status number gives "Sonarr error: 503". Both are answered
            // with 502.
            if (kind == "outside") throw OutsideError("Radarr", "Connection refused");
            if (kind == "outside_status") throw OutsideError("Sonarr", 503u);
            throw std::runtime_error("boom");
        });
    return router;
}

class HandleTest : public ::testing::Test {
protected:
    // Runs one request through the application without a socket. The request is taken by value, so
    // a caller can send the same one repeatedly; the Host and payload headers are added to the
    // copy. Pass add_host as false to test a missing Host.
    Response send(Request request, bool add_host = true) {
        if (add_host && !request.count(bhttp::field::host)) request.set(bhttp::field::host, "127.0.0.1:7842");
        // Sets Content-Length to match the body, so it has to come after the body is filled in.
        request.prepare_payload();
        asio::io_context io;
        Response response;
        // This callback runs inside io.run(), so an exception escaping handle() surfaces in the
        // test that called send. std::get also throws if the reply holds something other than a
        // plain Response.
        asio::co_spawn(io, app_.handle(request), [&](std::exception_ptr e, Reply reply) {
            if (e) std::rethrow_exception(e);
            response = std::get<Response>(std::move(reply));
        });
        // Returns once the coroutine has finished, which is what makes response ready to hand
        // back.
        io.run();
        return response;
    }
    Response get(std::string target, std::vector<std::pair<std::string, std::string>> headers = {}) {
        Request request{Verb::get, target, 11};
        // set replaces an earlier field of the same name, so these helpers cannot send a header
        // twice.
        for (auto& [k, v] : headers) request.set(k, v);
        return send(std::move(request));
    }
    Response post(std::string target, std::string body, std::string content_type = "application/json",
                  std::vector<std::pair<std::string, std::string>> headers = {}) {
        Request request{Verb::post, target, 11};
        // An empty content type means the header is left out altogether, which is a case of its
        // own in the tests.
        if (!content_type.empty()) request.set(bhttp::field::content_type, content_type);
        for (auto& [k, v] : headers) request.set(k, v);
        request.body() = std::move(body);
        return send(std::move(request));
    }

    // Declared before app_ because the initialiser of app_ takes its executor; it is also
    // destroyed after app_.
    asio::thread_pool pool_{1};
    // The port is set before any request can be sent, as the host and origin checks depend on it.
    Application app_ = [this] {
        Application app(sample_router(), pool_.get_executor());
        app.set_port(PORT);
        return app;
    }();
};

// Throws when the body is not JSON, so it does not suit the plain text "Internal Server Error"
// answer.
bj::value body_of(const Response& r) { return bj::parse(r.body()); }

}  // namespace

TEST_F(HandleTest, RoutesTypedBodiesPathsAndQueries) {
    // Conversion is lenient: "12" becomes 12, "yes" becomes true, and the unknown key "extra" is
    // dropped without an error.
    auto r = post("/api/things", R"({"name": "x", "count": "12", "flag": "yes", "items": ["a"], "extra": 1})");
    EXPECT_EQ(r.result_int(), 200);
    EXPECT_EQ(r.body(), R"({"name":"x","count":12,"flag":true,"items":["a"]})");
    EXPECT_EQ(get("/api/things/42").body(), R"({"id":42})");
    // The query is percent-decoded, and the output follows the field order of Paging, not the
    // order in the URL.
    EXPECT_EQ(get("/api/things?q=caf%C3%A9&page=3").body(), R"({"page":3,"q":"café"})");
    EXPECT_EQ(get("/api/nothing").result_int(), 404);
    EXPECT_EQ(body_of(get("/api/nothing")), bj::parse(R"({"detail":"Not Found"})"));
    // The path exists for GET and PUT, so the wrong method gives 405 and not 404.
    EXPECT_EQ(post("/api/things/42", "{}").result_int(), 405);
}

TEST_F(HandleTest, MismatchesAnswer422ListingEveryOne) {
    // Four faults in one body: name is absent, count and flag cannot be converted, and items holds
    // a number at index 1. All are reported, in field order. The missing field shows the whole
    // object as its input, the others just the offending value.
    auto r = post("/api/things", R"({"count": "many", "flag": "maybe", "items": ["a", 3]})");
    EXPECT_EQ(r.result_int(), 422);
    EXPECT_EQ(body_of(r), bj::parse(R"({"detail": [
        {"type": "missing", "loc": ["body", "name"], "msg": "Field required",
         "input": {"count": "many", "flag": "maybe", "items": ["a", 3]}},
        {"type": "int_parsing", "loc": ["body", "count"],
         "msg": "Input should be a valid integer, unable to parse string as an integer", "input": "many"},
        {"type": "bool_parsing", "loc": ["body", "flag"],
         "msg": "Input should be a valid boolean, unable to interpret input", "input": "maybe"},
        {"type": "string_type", "loc": ["body", "items", 1], "msg": "Input should be a valid string", "input": 3}]})"));

    EXPECT_EQ(get("/api/things/abc").result_int(), 422);
    EXPECT_EQ(body_of(get("/api/things/abc")).at("detail").at(0).at("loc"), bj::parse(R"(["path", "thing_id"])"));
    EXPECT_EQ(body_of(get("/api/things?page=x")).at("detail").at(0).at("loc"), bj::parse(R"(["query", "page"])"));
}

TEST_F(HandleTest, BodiesThatAreNotJsonObjectsAnswer422AtBody) {
    struct Case {
        std::string body, content_type, type;
    };
    // Cut-off JSON is told apart from JSON of the wrong shape. Without a JSON content type even a
    // valid object is not read as one, so it gets the same error type as the array [1].
    for (const Case& c : std::vector<Case>{
             {"", "application/json", "missing"},
             {"{\"name\": ", "application/json", "json_invalid"},
             {"[1]", "application/json", "model_attributes_type"},
             {R"({"name": "x"})", "text/plain", "model_attributes_type"},
             {R"({"name": "x"})", "", "model_attributes_type"},
             {R"({"name": "x"})", "application/x-www-form-urlencoded", "model_attributes_type"},
         }) {
        auto r = post("/api/things", c.body, c.content_type);
        // An ASSERT, because the lines below index into "detail", which an accepted body would not
        // have.
        ASSERT_EQ(r.result_int(), 422) << c.body << " as " << c.content_type;
        const auto issue = body_of(r).at("detail").at(0);
        EXPECT_EQ(issue.at("type"), bj::string(c.type)) << c.body << " as " << c.content_type;
        EXPECT_EQ(issue.at("loc").at(0), "body");
    }
    // A charset parameter, different letter case and a +json suffix all still count as JSON.
    for (std::string type : {"application/json; charset=utf-8", "Application/JSON", "application/merge-patch+json"})
        EXPECT_EQ(post("/api/things", R"({"name": "x"})", type).result_int(), 200) << type;
}

TEST_F(HandleTest, EachErrorKindHasItsStatusAndDetail) {
    struct Case {
        const char* kind;
        unsigned status;
        const char* body;
    };
    const Case cases[] = {
        {"not_found", 404, R"({"detail":"Path not found: /x"})"},
        {"bad_input", 400, R"({"detail":"No TV folder is set"})"},
        {"conflict", 409, R"({"detail":"No copy is running"})"},
        {"disk", 500, R"({"detail":"No space left on device"})"},
        {"outside", 502, R"({"detail":"Radarr unavailable: Connection refused"})"},
        {"outside_status", 502, R"({"detail":"Sonarr error: 503"})"},
        {"other", 500, "Internal Server Error"},
    };
    // Bodies are compared as text, since the last case answers with plain text rather than a JSON
    // detail.
    for (const Case& c : cases) {
        const auto r = get(std::string("/api/things/fail/") + c.kind);
        EXPECT_EQ(r.result_int(), c.status) << c.kind;
        EXPECT_EQ(r.body(), c.body) << c.kind;
    }
}

TEST_F(HandleTest, OnlyLoopbackHostsOfThisPortAreServed) {
    struct Case {
        std::vector<std::string> hosts;
        unsigned status;
    };
    // The number of Host headers is judged before their value: none or two give 400, even when
    // both are correct. A single wrong one gives 421, and an empty value counts as a single wrong
    // one. The port must be present and equal to 7842.
    for (const Case& c : std::vector<Case>{
             {{"127.0.0.1:7842"}, 200},
             {{"localhost:7842"}, 200},
             {{"LOCALHOST:7842"}, 200},
             {{}, 400},
             {{"127.0.0.1:7842", "127.0.0.1:7842"}, 400},
             {{"127.0.0.1"}, 421},
             {{"localhost"}, 421},
             {{"127.0.0.1:7843"}, 421},
             {{"evil.example:7842"}, 421},
             {{"127.0.0.1.evil.example:7842"}, 421},
             {{"[::1]:7842"}, 421},
             {{""}, 421},
         }) {
        Request request{Verb::get, "/api/things/1", 11};
        // insert keeps duplicates where set would collapse them into one, and the false below
        // stops send from supplying a Host for the case that has none.
        for (const auto& host : c.hosts) request.insert(bhttp::field::host, host);
        auto r = send(std::move(request), false);
        EXPECT_EQ(r.result_int(), c.status) << (c.hosts.empty() ? "(none)" : c.hosts[0]) << " x" << c.hosts.size();
        // Requests refused by the host check must carry the protective header too.
        EXPECT_EQ(r["X-Content-Type-Options"], "nosniff");
    }
}

TEST_F(HandleTest, CrossSiteApiRequestsAreRefused) {
    struct Case {
        std::string origin, fetch_site;
        unsigned status, dev_status;  // a shipped backend, and one started with --dev
    };
    const std::string own = "http://127.0.0.1:7842";
    for (const bool dev : {false, true}) {
        // The same application is switched between passes, so the setting has to take effect for
        // requests that follow it.
        app_.set_dev(dev);
        for (const Case& c : std::vector<Case>{
                 {"", "", 200, 200},  // curl and scripts send neither
                 {own, "same-origin", 200, 200},
                 {"http://localhost:7842", "same-origin", 200, 200},
                 {"", "none", 200, 200},  // typed into the address bar
                 {"http://localhost:5173", "", 403, 200},
                 {"http://localhost:5173", "cross-site", 403, 200},
                 {"http://localhost:5173", "same-site", 403, 200},
                 {"", "cross-site", 403, 403},
                 {"", "same-site", 403, 403},
                 {own, "cross-site", 403, 403},
                 {"http://evil.example", "", 403, 403},
                 {"http://evil.example", "cross-site", 403, 403},
                 {"http://localhost:3000", "same-site", 403, 403},
                 {"http://127.0.0.1:7843", "", 403, 403},
                 {"null", "", 403, 403},
             }) {
            std::vector<std::pair<std::string, std::string>> headers;
            // An empty string leaves the header out. The "null" row is different: it sends that
            // literal text, and is refused.
            if (!c.origin.empty()) headers.emplace_back("Origin", c.origin);
            if (!c.fetch_site.empty()) headers.emplace_back("Sec-Fetch-Site", c.fetch_site);
            const unsigned expected = dev ? c.dev_status : c.status;
            EXPECT_EQ(get("/api/things/1", headers).result_int(), expected)
                << dev << " " << c.origin << " / " << c.fetch_site;
            // Reads and writes share one expectation, because a foreign page must not be able to
            // read answers either.
            EXPECT_EQ(post("/api/things", R"({"name": "x"})", "application/json", headers).result_int(), expected)
                << dev << " " << c.origin << " / " << c.fetch_site;
        }
    }
}

TEST_F(HandleTest, CorsIsGrantedToTheDevelopmentOriginOnlyInDevelopment) {
    // Kept as a variable and sent three times; send works on a copy, so only the Origin changed
    // further down differs between them.
    Request preflight{Verb::options, "/api/things", 11};
    preflight.set("Origin", "http://localhost:5173");
    preflight.set("Access-Control-Request-Method", "POST");
    preflight.set("Access-Control-Request-Headers", "content-type");

    // Shipped: no page on the development port is trusted.
    auto r = send(preflight);
    EXPECT_EQ(r.result_int(), 403);
    // The refusal must not carry the grant, or the browser would let the page read it.
    EXPECT_EQ(r.count("Access-Control-Allow-Origin"), 0u);

    app_.set_dev(true);
    r = get("/api/things/1", {{"Origin", "http://localhost:5173"}});
    EXPECT_EQ(r["Access-Control-Allow-Origin"], "http://localhost:5173");
    // The grant depends on the request's Origin, and Vary tells caches not to reuse the answer for
    // another one.
    EXPECT_EQ(r["Vary"], "Origin");
    EXPECT_EQ(r["Cache-Control"], "no-store");

    // A request from the backend's own origin is not cross-origin, so it gets no grant even in
    // development.
    r = get("/api/things/1", {{"Origin", "http://127.0.0.1:7842"}});
    EXPECT_EQ(r.count("Access-Control-Allow-Origin"), 0u);

    r = send(preflight);
    EXPECT_EQ(r.result_int(), 200);
    EXPECT_EQ(r["Access-Control-Allow-Origin"], "http://localhost:5173");
    // The allowed header is the one the preflight asked for.
    EXPECT_EQ(r["Access-Control-Allow-Headers"], "content-type");
    EXPECT_NE(r["Access-Control-Allow-Methods"].find("POST"), std::string::npos);

    // One port away from the development origin: the match is on the whole origin, not just on
    // localhost.
    preflight.set("Origin", "http://localhost:5174");
    r = send(preflight);
    EXPECT_EQ(r.result_int(), 403);
    EXPECT_EQ(r.count("Access-Control-Allow-Origin"), 0u);
}

TEST_F(HandleTest, EveryAnswerRefusesFramingAndSniffing) {
    // One answer from a handler, one 404 under the API and one for a path outside it, so the
    // headers cannot depend on a route having matched.
    for (const Response& r : {get("/api/things/1"), get("/api/nothing"), get("/elsewhere")}) {
        EXPECT_EQ(r["X-Content-Type-Options"], "nosniff");
        EXPECT_EQ(r["X-Frame-Options"], "DENY");
        EXPECT_NE(r["Content-Security-Policy"].find("frame-ancestors 'none'"), std::string::npos);
    }
    // no-store belongs to API answers; a path outside the API must be left without any
    // Cache-Control here.
    EXPECT_EQ(get("/elsewhere").count("Cache-Control"), 0u);
}
