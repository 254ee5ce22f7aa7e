// Which route a request reaches, from its target as sent to the route and parameters it is given.
#include "http/router.hpp"

#include <gtest/gtest.h>

using namespace wayfold::http;

namespace {

// Checks how request targets are matched to routes and which patterns the router refuses. One
// table of eight routes, some under a common prefix and some at the root, is matched against many
// targets, and each result is compared by the route's position in the table. The positions follow
// the order of registration, which also decides between two routes that both fit, so a route added
// in the middle shifts the numbers the cases expect. The second test registers faulty patterns one
// at a time and compares the error text.
Router table_router() {
    Router router;
    const auto none = [](RequestContext&) -> Reply { return text_response(200, ""); };
    // The prefix goes before each pattern, so the empty pattern stands for "/api/movies" itself.
    // The numbers on the right are positions in routes(), counted on through the root routes
    // below.
    router.group("/api/movies")
        .blocking(Verb::get, "", none)                              // 0
        .blocking(Verb::get, "/tags", none)                         // 1
        .blocking(Verb::get, "/{movie_id:int}", none)               // 2
        .blocking(Verb::post, "/{movie_id:int}", none)              // 3
        .blocking(Verb::get, "/{movie_id:int}/files/{name}", none)  // 4
        .blocking(Verb::post, "/tags", none);                       // 5
    router.root()
        .blocking(Verb::get, "/assets/{path...}", none)  // 6
        .blocking(Verb::put, "/api/only-put", none);     // 7
    return router;
}

}  // namespace

TEST(Routing, RequestsReachTheFirstFittingRouteWithDecodedParameters) {
    struct Case {
        Verb method;
        std::string target;
        int route;  // -1: none
        Params params;
        bool other_method = false;  // when no route is reached
    };
    const Router router = table_router();
    // Targets are split at their slashes before they are decoded: "a%2Fb" stays one segment and
    // fits {movie_id:int} as "a/b". A rest parameter joins its decoded segments with "/", so
    // "a%2Fb/c" arrives as "a/b/c", where the encoded slash can no longer be told from a real one.
    for (const Case& c : std::vector<Case>{
             {Verb::get, "/api/movies", 0, {}},
             {Verb::get, "/api/movies?refresh=1", 0, {}},
             {Verb::get, "/api/movies/", -1, {}},  // a trailing slash is another path
             {Verb::get, "/API/movies", -1, {}},
             {Verb::get, "/api/movies/tags", 1, {}},
             // Registration order decides, not literal before parameter.
             {Verb::post, "/api/movies/tags", 3, {{"movie_id", "tags"}}},
             {Verb::get, "/api/movies/42", 2, {{"movie_id", "42"}}},
             {Verb::get, "/api/movies/abc", 2, {{"movie_id", "abc"}}},  // the type is checked by the layer
             {Verb::get, "/api/movies/caf%C3%A9", 2, {{"movie_id", "café"}}},
             {Verb::get, "/api/movies/a%2Fb", 2, {{"movie_id", "a/b"}}},
             {Verb::delete_, "/api/movies/42", -1, {}, true},
             {Verb::get, "/api/movies/4/files/x.mkv", 4, {{"movie_id", "4"}, {"name", "x.mkv"}}},
             {Verb::get, "/api/movies/4/files/", -1, {}},  // a parameter takes no empty segment
             {Verb::get, "/api/movies//files/x", -1, {}},
             {Verb::get, "/api/movies/4/files/x/y", -1, {}},
             {Verb::get, "/assets/a/b.js", 6, {{"path", "a/b.js"}}},
             {Verb::get, "/assets/a%2Fb/c", 6, {{"path", "a/b/c"}}},
             {Verb::get, "/assets/", 6, {{"path", ""}}},
             {Verb::get, "/assets//x", 6, {{"path", "/x"}}},
             {Verb::get, "/assets", -1, {}},  // the rest takes at least one segment
             {Verb::get, "/api/only-put", -1, {}, true},
             {Verb::put, "/api/only-put", 7, {}},
             {Verb::get, "/", -1, {}},
         }) {
        SCOPED_TRACE(std::string(bhttp::to_string(c.method)) + " " + c.target);
        const auto target = parse_target(c.target);
        // Ends the test if the target does not parse, because the segments are read through it
        // next.
        ASSERT_TRUE(target);
        const Match match = router.match(c.method, target->segments);
        // The match points into the router's own list, so subtracting the start of the list gives
        // the position. The router is const here: adding routes could move the list and leave such
        // a pointer dangling.
        EXPECT_EQ(match.route ? match.route - router.routes().data() : -1, c.route);
        // Compared for misses too, where it must be empty: "/api/movies/4/files/x/y" fits the
        // first segments of route 4 but leaves no parameters behind.
        EXPECT_EQ(match.params, c.params);
        if (!match.route) {
            EXPECT_EQ(match.other_method, c.other_method);  // 405 rather than 404
        }
    }
}

// A bad pattern throws std::invalid_argument when it is registered, not when a request comes in.
TEST(Routing, AMalformedPatternIsRefusedAtRegistration) {
    struct Case {
        std::string pattern, fault;
    };
    // A name is compared without its type, so {id} and {id:int} in one pattern clash. A rest
    // parameter takes no type: once the "..." is gone from {id:int...}, "id:int" is left, and that
    // is no valid name.
    for (const Case& c : std::vector<Case>{
             {"api/movies", R"(does not start with "/")"},
             {"", R"(does not start with "/")"},
             {"/api//movies", "has an empty segment"},
             {"/api/movies/", "has an empty segment"},
             {"/api/{}", R"("{}" is neither a literal nor one parameter)"},
             {"/api/{id", R"("{id" is neither a literal nor one parameter)"},
             {"/api/x{id}", R"("x{id}" is neither a literal nor one parameter)"},
             {"/api/{a}{b}", R"("{a}{b}" is neither a literal nor one parameter)"},
             {"/api/{id:integer}", R"("{id:integer}" has a type other than "int")"},
             {"/api/{id:}", R"("{id:}" has a type other than "int")"},
             {"/api/{:int}", R"("{:int}" has no valid parameter name)"},
             {"/api/{...}", R"("{...}" has no valid parameter name)"},
             {"/api/{id:int...}", R"("{id:int...}" has no valid parameter name)"},
             {"/api/{my-id}", R"("{my-id}" has no valid parameter name)"},
             {"/api/{rest...}/x", R"("{rest...}" is not the last segment)"},
             {"/api/{id}/{id:int}", R"(names the parameter "id" twice)"},
         }) {
        // A new router for each pattern, so the check for an empty route list below speaks of this
        // pattern alone.
        Router router;
        try {
            router.root().blocking(Verb::get, c.pattern,
                                   [](RequestContext&) -> Reply { return text_response(200, ""); });
            // Reached only when registration did not throw; otherwise control goes straight to the
            // handler below.
            ADD_FAILURE() << c.pattern << " was accepted";
        } catch (const std::invalid_argument& error) {
            EXPECT_EQ(error.what(), "Route pattern \"" + c.pattern + "\": " + c.fault);
        }
        // A refused pattern must leave no half-registered route behind.
        EXPECT_TRUE(router.routes().empty()) << c.pattern;
    }
}
