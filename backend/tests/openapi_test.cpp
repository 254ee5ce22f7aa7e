// The API's description as the running backend serves it: every registered route with its
// parameters, body and answers, every record it names, and the page that shows it.
#include "openapi/openapi.hpp"

#include "backend_process.hpp"
#include "core/text.hpp"
#include "http/error_answer.hpp"
#include "temp_dir.hpp"
#include "test_server.hpp"
#include "version.hpp"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <thread>
#include <vector>

namespace bj = boost::json;
using namespace wayfold;

namespace {

// Held at namespace scope, so these files outlive the server of each fixture that is given them.
// No test below compares their contents with an answer.
const EmbeddedFile PAGE[] = {{"index.html", "<!doctype html><title>Wayfold</title>"}, {"assets/app.js", "1"}};

// GoogleTest builds a new fixture for each test, so each one has its own directory and its own
// running server. The test of simultaneous first requests needs this: no earlier test can have
// fetched the description from its server.
class OpenApi : public ::testing::Test {
protected:
    // Uses EXPECT because ASSERT cannot leave a function that returns a value. After a wrong
    // status the body is still parsed, and text that is not a JSON object throws, which ends the
    // calling test as failed. The object is returned by value, so it outlives the HTTP answer.
    bj::object document() {
        const auto answer = http_get(server_.port(), "/openapi.json");
        EXPECT_EQ(answer.result_int(), 200);
        EXPECT_EQ(answer[boost::beast::http::field::content_type], "application/json");
        return bj::parse(answer.body()).as_object();
    }
    // The result points into doc, so the caller must keep doc in a variable while using it;
    // passing a temporary would leave the reference dangling.
    const bj::object& operation(const bj::object& doc, std::string_view path, std::string_view method) {
        // Here at() takes a plain key, not a JSON pointer, so the slashes and braces of a path
        // need no escaping. A missing path or method throws and fails the test. Methods are keyed
        // in lower case.
        return doc.at("paths").at(path).at(method).as_object();
    }

    // Must stay above server_: members are built in order and destroyed in reverse, so the
    // directory exists when the server gets its config path and is removed only after the server
    // is gone.
    TempDir dir_;
    TestServer server_{context_for(dir_.path() / "config.json", FrontendFiles::from_memory(PAGE))};
};

// Every "$ref" in a value, wherever it lies.
void collect_refs(const bj::value& value, std::set<std::string>& refs) {
    if (const auto* object = value.if_object()) {
        for (const auto& [key, member] : *object) {
            // as_string() throws when a "$ref" holds anything but text. The set keeps one copy of
            // a name that is used many times.
            if (key == "$ref") refs.insert(std::string(member.as_string()));
            // Also called for the "$ref" text itself; a scalar matches neither branch, which is
            // where the recursion ends.
            collect_refs(member, refs);
        }
    } else if (const auto* array = value.if_array()) {
        for (const auto& item : *array) collect_refs(item, refs);
    }
}

}  // namespace

// The server named is the one answering, on whatever port it was given: a client built from the
// description reaches it.
TEST_F(OpenApi, ServersNameThePortTheBackendListensOn) {
    const auto servers = [](unsigned short port) {
        return bj::value(bj::array{bj::object{{"url", "http://127.0.0.1:" + std::to_string(port)}}});
    };
    ASSERT_NE(server_.port(), 7842);
    EXPECT_EQ(document().at("servers"), servers(server_.port()));
#ifndef _WIN32
    TempDir folder;
    BackendProcess backend(folder.path());  // the executable, started with --port 0
    const auto answer = http_get(backend.port(), "/openapi.json");
    ASSERT_EQ(answer.result_int(), 200);
    EXPECT_EQ(bj::parse(answer.body()).at("servers"), servers(backend.port()));
#endif
}

TEST_F(OpenApi, ListsEveryRegisteredRouteOnceWithASummary) {
    const bj::object doc = document();
    EXPECT_EQ(doc.at("openapi").as_string(), "3.1.0");
    // A second router built from the running server's context, used only for its route table, so a
    // newly registered route is covered without editing this test.
    const http::Router router = build_router(server_.context());
    const auto& routes = router.routes();
    std::size_t operations = 0;
    // Each member of a path's item counts as one operation: a path with "get" and "post" adds 2.
    // Equal totals, together with the lookups below, rule out both missing and surplus entries.
    // Two routes sharing a path and method would fall short here.
    for (const auto& [path, item] : doc.at("paths").as_object()) operations += item.as_object().size();
    EXPECT_EQ(operations, routes.size());
    std::set<std::string> ids;
    for (const http::Route& route : routes) {
        // Beast spells the method "GET", while the description uses "get" as its key.
        const std::string method = text::ascii_lower(std::string(boost::beast::http::to_string(route.method)));
        SCOPED_TRACE(method + " " + route.pattern);
        const auto* item = doc.at("paths").as_object().if_contains(openapi::openapi_path(route.segments));
        // ASSERT rather than EXPECT, since the pointer is dereferenced next.
        ASSERT_NE(item, nullptr);
        const auto* op = item->as_object().if_contains(method);
        ASSERT_NE(op, nullptr);
        EXPECT_FALSE(op->at("summary").as_string().empty());
        const auto& responses = op->at("responses").as_object();
        EXPECT_TRUE(responses.contains("200"));
        // Every path may meet the Host check; the kinds a route raises, as the error answer maps them.
        EXPECT_TRUE(responses.contains("421"));
        for (const ErrorKind kind : route.doc.errors)
            EXPECT_TRUE(responses.contains(std::to_string(http::status_for(kind)))) << static_cast<int>(kind);
        // insert() reports false for an id already seen, so this requires operation ids to be
        // unique across all routes.
        EXPECT_TRUE(ids.insert(std::string(op->at("operationId").as_string())).second);
    }
}

TEST_F(OpenApi, DescribesParametersBodiesAndErrorsFromTheDeclarations) {
    const bj::object doc = document();

    const auto& episodes = operation(doc, "/api/shows/{series_id}/episodes", "get");
    EXPECT_EQ(episodes.at("parameters"), bj::parse(R"([{"name":"series_id","in":"path","required":true,
                            "schema":{"type":"integer","format":"int64"}}])"));
    EXPECT_EQ(episodes.at("responses").at("200").at("content").at("application/json").at("schema"),
              bj::parse(R"({"type":"array","items":{"$ref":"#/components/schemas/EpisodeRecord"}})"));
    EXPECT_TRUE(episodes.at("responses").as_object().contains("422"));
    EXPECT_TRUE(episodes.at("responses").as_object().contains("502"));

    const auto& disk = operation(doc, "/api/storage/disk", "get");
    EXPECT_EQ(disk.at("parameters"),
              bj::parse(R"([{"name":"path","in":"query","required":true,"schema":{"type":"string"}}])"));
    EXPECT_EQ(disk.at("responses").at("404").at("content").at("application/json").at("schema"),
              bj::parse(R"({"$ref":"#/components/schemas/HttpError"})"));

    const auto& movies = operation(doc, "/api/movies", "get");
    const auto& refresh = movies.at("parameters").as_array().at(0);
    EXPECT_EQ(refresh.at("name").as_string(), "refresh");
    EXPECT_FALSE(refresh.at("required").as_bool());
    EXPECT_EQ(refresh.at("schema"), bj::parse(R"({"type":"boolean"})"));

    const auto& save = operation(doc, "/api/settings", "post");
    EXPECT_EQ(save.at("requestBody").at("content").at("application/json").at("schema"),
              bj::parse(R"({"$ref":"#/components/schemas/AppConfigInput"})"));
    EXPECT_EQ(save.at("responses").at("422").at("content").at("application/json").at("schema"),
              bj::parse(R"({"$ref":"#/components/schemas/ValidationError"})"));

    // A route without inputs gives no 422; a stream is described by its media type.
    EXPECT_FALSE(operation(doc, "/api/movies/tags", "get").at("responses").as_object().contains("422"));
    EXPECT_TRUE(operation(doc, "/api/queue/start", "post")
                    .at("responses")
                    .at("200")
                    .at("content")
                    .as_object()
                    .contains("text/event-stream"));

    // The stop, what is still being written, and how a stream says that a batch did not run through.
    const auto& stop = operation(doc, "/api/queue/stop", "post");
    EXPECT_EQ(stop.at("requestBody").at("content").at("application/json").at("schema"),
              bj::parse(R"({"$ref":"#/components/schemas/QueueStopRequest"})"));
    EXPECT_EQ(stop.at("responses").at("200").at("content").at("application/json").at("schema"),
              bj::parse(R"({"$ref":"#/components/schemas/QueueStopResponse"})"));
    EXPECT_TRUE(stop.at("responses").as_object().contains("409"));
    EXPECT_EQ(operation(doc, "/api/queue/activity", "get")
                  .at("responses")
                  .at("200")
                  .at("content")
                  .at("application/json")
                  .at("schema"),
              bj::parse(R"({"$ref":"#/components/schemas/QueueActivity"})"));
    const auto& schemas = doc.at("components").at("schemas");
    EXPECT_EQ(schemas.at("CopyInFlight").at("properties").as_object().size(), 5u);
    EXPECT_EQ(schemas.at("QueueStopRequest").at("required"), bj::parse(R"(["when"])"));
    const std::string stream =
        std::string(operation(doc, "/api/queue/start", "post").at("responses").at("200").at("description").as_string());
    EXPECT_NE(stream.find("\"stopped\""), std::string::npos) << stream;

    // Each event of the stream is a record of its own, told apart by its constant "type"; "stopped"
    // is left out when empty, so it is neither required nor null.
    EXPECT_EQ(operation(doc, "/api/queue/start", "post")
                  .at("responses")
                  .at("200")
                  .at("content")
                  .at("text/event-stream")
                  .at("schema")
                  .at("contentSchema"),
              bj::parse(R"({"$ref":"#/components/schemas/QueueEvent"})"));
    EXPECT_EQ(schemas.at("QueueEvent").at("oneOf").as_array().size(), 8u);
    // "seq" numbers the events of a batch the backend owns; POST /api/queue/start leaves it out.
    EXPECT_EQ(schemas.at("CompleteEvent"),
              bj::parse(R"({"type":"object","properties":{"type":{"const":"complete"},"stopped":{"type":"string"},
                              "seq":{"type":"integer","format":"int64"}},"required":["type"]})"));
    EXPECT_EQ(schemas.at("BatchEvent").at("oneOf").as_array().size(), 9u);

    // Enums are their names; a list's bound is its maxItems.
    EXPECT_EQ(schemas.at("QueueStopRequest").at("properties").at("when"),
              bj::parse(R"({"type":"string","enum":["now","after_current"]})"));
    EXPECT_EQ(schemas.at("BatchRecord").at("properties").at("state"),
              bj::parse(R"({"type":"string","enum":["running","done","stopped","failed","interrupted"]})"));
    EXPECT_EQ(schemas.at("QueueStartRequest").at("properties").at("items").at("maxItems"), bj::value(50000));
}

TEST_F(OpenApi, RecordsFollowTheirDeclarations) {
    const bj::object doc = document();
    const auto& schemas = doc.at("components").at("schemas").as_object();

    std::set<std::string> refs;
    collect_refs(doc, refs);
    for (const std::string& ref : refs) {
        SCOPED_TRACE(ref);
        ASSERT_TRUE(ref.starts_with("#/components/schemas/"));
        EXPECT_TRUE(schemas.contains(ref.substr(21)));
    }

    // Members in declaration order, nested records by name, the required ones listed.
    const auto& config = schemas.at("AppConfig").as_object();
    std::vector<std::string> members;
    for (const auto& [name, schema] : config.at("properties").as_object()) members.emplace_back(name);
    EXPECT_EQ(members, (std::vector<std::string>{"plex", "sonarr", "radarr", "storage"}));
    EXPECT_EQ(config.at("properties").at("radarr"), bj::parse(R"({"$ref":"#/components/schemas/ArrConfig"})"));
    // As written, every member is there; as read, only the required ones, the rest keeping their defaults.
    EXPECT_EQ(config.at("required"), bj::parse(R"(["plex","sonarr","radarr","storage"])"));
    const auto& config_read = schemas.at("AppConfigInput").as_object();
    EXPECT_FALSE(config_read.contains("required"));
    EXPECT_EQ(config_read.at("properties").at("radarr"),
              bj::parse(R"({"$ref":"#/components/schemas/ArrConfigInput"})"));
    EXPECT_EQ(schemas.at("MovieRecord").at("required").as_array().size(), 10u);
    // A record only read keeps its plain name.
    EXPECT_FALSE(schemas.contains("ArrTestRequestInput"));
    EXPECT_EQ(schemas.at("CopyItem").at("properties").at("src_path"), bj::parse(R"({"type":"string"})"));
    EXPECT_EQ(schemas.at("ArrTestRequest").at("required"), bj::parse(R"(["host","port","api_key"])"));
    // Shared parts flat, in the order of the text.
    const auto names = [&](const char* schema) {
        std::vector<std::string> out;
        for (const auto& [name, member] : schemas.at(schema).at("properties").as_object()) out.emplace_back(name);
        return out;
    };
    EXPECT_EQ(names("ArrTestRequest"),
              (std::vector<std::string>{"host", "port", "api_key", "base_url", "https", "certificate_sha256"}));
    EXPECT_EQ(names("StorageConfig"),
              (std::vector<std::string>{"movies_path", "tv_path", "preserve_structure", "skip_existing",
                                        "hide_watched_default", "radarr_remote_prefix", "radarr_local_prefix",
                                        "sonarr_remote_prefix", "sonarr_local_prefix", "copy_subtitles",
                                        "verify_copies", "quality", "ffmpeg_path", "convert_preset",
                                        "software_encoder_only", "audio_language"}));
    EXPECT_EQ(names("QueueStartRequest").front(), "items");
    // A member left out when absent is never null.
    EXPECT_EQ(schemas.at("ConnectionResult"),
              bj::parse(R"({"type":"object","properties":{"connected":{"type":"boolean"},"error":{"type":"string"},)"
                        R"("certificate":{"$ref":"#/components/schemas/CertificateInfo"}},"required":["connected"]})"));
    EXPECT_EQ(schemas.at("MovieRecord").at("properties").at("posterUrl"),
              bj::parse(R"({"anyOf":[{"type":"string"},{"type":"null"}]})"));

    // Fixed-length lists, objects in first-seen order and nested records, from the declarations.
    const bj::value id = bj::parse(R"({"type":"integer","format":"int64"})");
    EXPECT_EQ(
        schemas.at("WatchedRecord").at("properties").at("episodes").at("items"),
        (bj::object{{"type", "array"}, {"prefixItems", bj::array{id, id, id}}, {"minItems", 3}, {"maxItems", 3}}));
    EXPECT_EQ(schemas.at("PreflightResponse").at("properties").at("warnings"),
              bj::parse(R"({"type":"object","additionalProperties":{"type":"array","items":{"type":"string"}}})"));
    EXPECT_EQ(schemas.at("DeleteResponse").at("properties").at("failed").at("items"),
              bj::parse(R"({"$ref":"#/components/schemas/DeleteFailure"})"));
    EXPECT_EQ(schemas.at("HttpError").at("required"), bj::parse(R"(["detail"])"));
}

// The description is made on its first request: requests that arrive together on a server that has
// made none yet all get the whole of it, and the same as every later one.
TEST_F(OpenApi, FirstRequestsTogetherGetTheSameWholeDescription) {
    // Sized before the threads start and never resized, so the references they hold stay valid.
    // Each thread writes only its own element, which needs no lock.
    std::vector<std::string> bodies(4);
    std::vector<std::thread> clients;
    for (std::string& body : bodies)
        clients.emplace_back([this, &body] {
            const auto answer = http_get(server_.port(), "/openapi.json");
            // On another status the body stays empty and so differs from the later answer, which
            // makes the failure show in the main thread.
            if (answer.result_int() == 200) body = answer.body();
        });
    // Joining makes the threads' writes visible here; the bodies must not be read before it.
    for (std::thread& client : clients) client.join();
    const std::string later = http_get(server_.port(), "/openapi.json").body();
    // Without this, five identical error answers would satisfy the comparison below.
    EXPECT_EQ(bj::parse(later).at("openapi").as_string(), "3.1.0");
    for (const std::string& body : bodies) EXPECT_EQ(body, later);
}

TEST_F(OpenApi, ThePageCarriesEverythingItNeeds) {
    const auto page = http_get(server_.port(), "/docs");
    EXPECT_EQ(page.result_int(), 200);
    EXPECT_EQ(page[boost::beast::http::field::content_type], "text/html; charset=utf-8");
    EXPECT_NE(page.body().find("fetch('/openapi.json')"), std::string::npos);
    // These texts may not occur anywhere in the page, not even in a visible sentence or a script
    // comment, so a plain link to another site fails too.
    for (const char* outside : {"<script src", "<link", "@import", "http://", "https://"}) {
        SCOPED_TRACE(outside);
        EXPECT_EQ(page.body().find(outside), std::string::npos);
    }
}

// Does without the fixture because the demo flag has to be set in the context before the server
// takes it over.
TEST(About, SaysWhetherTheDemoLibraryIsServed) {
    for (const bool demo : {false, true}) {
        TempDir dir;
        AppContext context = context_for(dir.path() / "config.json");
        context.demo = demo;
        TestServer server(std::move(context));
        const auto answer = http_get(server.port(), "/api/about");
        EXPECT_EQ(answer.result_int(), 200);
        // Compared as text, so member order and the absence of spaces count. WAYFOLD_VERSION is a
        // string literal that the compiler joins with the raw literals on either side; for false
        // the answer begins {"demo":false,"version":".
        EXPECT_EQ(answer.body(),
                  std::string(R"({"demo":)") + (demo ? "true" : "false") + R"(,"version":")" WAYFOLD_VERSION R"("})");
    }
}
