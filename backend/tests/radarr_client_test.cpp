// The Radarr client against the fake server: request paths, header, filters and fall-backs of the
// movie list, required keys, status handling and the connection test.
#include "core/json/writer.hpp"
#include "fake_support.hpp"
#include "net/errors.hpp"
#include "services/radarr.hpp"

#include <gtest/gtest.h>

using namespace wayfold;
using namespace std::chrono_literals;
using services::MovieRecord;
using services::RadarrClient;

namespace {

// Gives every test its own fake server and its own event loop. A test sets answers or faults on
// the fake, builds a client aimed at the fake's port, and drives the client's calls to their end
// through loop_.run, so the test body itself stays synchronous. The client is closed on the same
// loop before it goes out of scope. Checks then look either at what the client returned or threw,
// or at the requests the fake recorded.
class RadarrTest : public ::testing::Test {
protected:
    // The two-second limit is what the "slow" connection case counts on: its three-second delay
    // must outlast it.
    RadarrClient client(const std::string& base_url = "", const std::string& key = API_KEY) {
        return RadarrClient("127.0.0.1", fake_.radarr().port(), key, base_url, net::Timeouts::all(2s));
    }
    // The movie list of a client whose Radarr answers `body` to /api/v3/movie.
    std::vector<MovieRecord> movies_from(const std::string& body) {
        fake_.radarr().answer("/api/v3/movie", body);
        auto radarr = client();
        auto movies = loop_.run(radarr.get_movies());
        loop_.run(radarr.aclose());
        return movies;
    }

    // Declared before the loop, so it is destroyed after it and the server outlives whatever the
    // loop still holds.
    fake::FakeMediaServer fake_{fake_options()};
    Loop loop_;
};

// A movie object with a file, with `extra` members added to (or replacing) the usual ones.
std::string movie_json(const std::string& extra = "",
                       const std::string& file = R"({"path": "/m/a.mkv", "size": 5000000000})") {
    // The extra members go last, so replacing a usual one leaves the key in the object twice: with
    // "hasFile": null the text holds true first and null after it. The cases that do this rely on
    // the last value winning. The extra text needs no comma in front; an empty one adds none,
    // which keeps the JSON valid.
    return R"({"id": 7, "title": "Alien", "year": 1979, "hasFile": true, "movieFile": )" + file +
           (extra.empty() ? "" : ", " + extra) + "}";
}

// The record that movie_json() with no arguments must produce, so the two change together. Fields
// not set here keep their defaults, and comparing whole records therefore also proves that absent
// optional keys leave them untouched.
MovieRecord bare_movie() {
    MovieRecord movie;
    movie.id = 7;
    movie.title = "Alien";
    movie.year = 1979;
    movie.filePath = "/m/a.mkv";
    movie.fileSizeBytes = 5'000'000'000;
    return movie;
}

}  // namespace

TEST_F(RadarrTest, RequestPathsFollowTheBaseUrl) {
    for (const auto& [base_url, path] : std::vector<std::pair<std::string, std::string>>{
             {"", "/api/v3/tag"}, {"/radarr", "/radarr/api/v3/tag"}, {"/radarr/", "/radarr/api/v3/tag"}}) {
        // Without this, requests()[0] would still be the request of the previous base URL.
        fake_.radarr().clear_requests();
        auto radarr = client(base_url);
        loop_.run(radarr.get_tags());
        loop_.run(radarr.aclose());
        ASSERT_EQ(fake_.radarr().requests().size(), 1u);
        EXPECT_EQ(fake_.radarr().requests()[0].target, path) << "base_url " << base_url;
    }
}

TEST_F(RadarrTest, AnEmptyKeyIsStillSentAndARejectedTagListIsEmpty) {
    auto radarr = client("", "");
    // The same 401 is handled in two ways: the tag list swallows it and comes back empty, while
    // the movie list below throws.
    EXPECT_TRUE(loop_.run(radarr.get_tags()).empty());
    EXPECT_EQ(fake_.radarr().requests().at(0).header("X-Api-Key"), "");
    EXPECT_EQ(failure_text<net::HttpStatusError>([&] { loop_.run(radarr.get_movies()); }),
              "Client error '401 Unauthorized' for url '" + fake_.radarr().base_url() + "/api/v3/movie'");
    loop_.run(radarr.aclose());
}

TEST_F(RadarrTest, ReadsARecordedLibrary) {
    auto radarr = client();
    const auto tags = loop_.run(radarr.get_tags());
    const auto movies = loop_.run(radarr.get_movies());
    loop_.run(radarr.aclose());

    EXPECT_EQ(tags, (std::vector<services::TagRecord>{{1, "anime"}, {2, "trash"}, {42, "hevc"}}));
    std::vector<std::int64_t> ids;
    for (const auto& movie : movies) ids.push_back(movie.id);
    // The comparison is sensitive to order, and the ids are not ascending, so sorting the list in
    // the client would break it.
    EXPECT_EQ(ids, (std::vector<std::int64_t>{1, 285, 164, 214})) << "the two movies without a file are left out";
    const MovieRecord& barbie = movies.at(0);
    EXPECT_EQ(barbie.title, "Barbie");
    EXPECT_EQ(barbie.year, 2023);
    EXPECT_EQ(barbie.tmdbId, 346698);
    EXPECT_EQ(barbie.genres, (std::vector<std::string>{"Comedy", "Adventure", "Fantasy"}));
    EXPECT_EQ(barbie.filePath, "/volume2/Media/Movies/Barbie (2023)/Barbie.2023.REPACK.HDR.2160p.WEB.h265-ETHEL.mkv");
    // Larger than 32 bits can hold, so a narrowed size field would show up here.
    EXPECT_EQ(barbie.fileSizeBytes, 21304687315);
    EXPECT_EQ(barbie.quality, "WEBDL-2160p");
    EXPECT_EQ(barbie.posterUrl, "https://image.tmdb.org/t/p/original/iuFNMS8U5cb6xfzi51Dbkovj7vM.jpg");
    EXPECT_EQ(movies.at(1).tags, (std::vector<std::int64_t>{1}));
}

TEST_F(RadarrTest, FiltersAndFallBacksOfTheMovieList) {
    struct Case {
        const char* name;
        std::string json;
        std::optional<MovieRecord> expected;  // none: left out
    };
    // Applies one change to a copy of the bare movie, so a case names just the fields that differ
    // from it.
    auto with = [](auto change) {
        MovieRecord movie = bare_movie();
        change(movie);
        return std::optional(movie);
    };
    // A movie is kept only when hasFile is true and movieFile is a non-empty object. The "no
    // hasFile" case is written out by hand because movie_json always puts that key in.
    const Case cases[] = {
        {"file null", movie_json("", "null"), std::nullopt},
        {"file empty", movie_json("", "{}"), std::nullopt},
        {"no hasFile", R"({"id": 7, "title": "Alien", "year": 1979, "movieFile": {"path": "/m/a.mkv", "size": 1}})",
         std::nullopt},
        {"hasFile null", movie_json(R"("hasFile": null)"), std::nullopt},
        {"hasFile false", movie_json(R"("hasFile": false)"), std::nullopt},
        {"keys left out", movie_json(), bare_movie()},
        {"keys null", movie_json(R"("tmdbId": null, "genres": null, "tags": null, "images": null)"), bare_movie()},
        {"quality without name",
         movie_json("", R"({"path": "/m/a.mkv", "size": 5000000000, "quality": {"quality": {"id": 3}}})"),
         bare_movie()},
        {"all fields",
         movie_json(R"("tmdbId": 348, "genres": ["Horror"], "tags": [2, 3], "images": [
             {"coverType": "fanart", "remoteUrl": "f"}, {"coverType": "poster", "remoteUrl": "p1"},
             {"coverType": "poster", "remoteUrl": "p2"}, {"remoteUrl": "after the poster"}])",
                    R"({"path": "/m/a.mkv", "size": 5000000000, "quality": {"quality": {"name": "Bluray-1080p"}}})"),
         with([](MovieRecord& m) {
             m.tmdbId = 348;
             m.genres = {"Horror"};
             m.tags = {2, 3};
             m.quality = "Bluray-1080p";
             // The first poster wins over p2. The search also stops there: the last image has no
             // coverType, which would fail the list if it were read, as the "cover type" case of
             // the next test shows.
             m.posterUrl = "p1";
         })},
        {"no poster", movie_json(R"("images": [{"coverType": "fanart", "remoteUrl": "f"}])"), bare_movie()},
        {"poster without address", movie_json(R"("images": [{"coverType": "poster", "remoteUrl": null}])"),
         bare_movie()},
    };
    for (const auto& c : cases) {
        const auto movies = movies_from("[" + c.json + "]");
        if (c.expected) {
            // Must be an ASSERT, since movies[0] on an empty list would be out of range.
            ASSERT_EQ(movies.size(), 1u) << c.name;
            EXPECT_EQ(movies[0], *c.expected) << c.name;
        } else {
            EXPECT_TRUE(movies.empty()) << c.name;
        }
    }
}

TEST_F(RadarrTest, AMissingRequiredKeyFailsTheWholeListOutsideTheClientErrors) {
    struct Case {
        const char* name;
        std::string body;
        std::string text;
    };
    // Elements are counted from 0, so this is the second movie; the valid one before it does not
    // save the list.
    const std::string first = "Radarr movie list, element 1";
    // The messages carry the path to the object lacking the key, such as element 0.movieFile or
    // images[0]. A poster whose remoteUrl is absent fails, whereas a null one in the previous test
    // merely gives no poster. In the last case element 0 lacks its title, yet the syntax error is
    // reported: the whole body is parsed before any element is read.
    const Case cases[] = {
        {"id",
         "[" + movie_json() + R"(, {"title": "B", "year": 1, "hasFile": true, "movieFile": {"path": "p", "size": 1}}])",
         first + ": 'id' is missing"},
        {"title", R"([{"id": 1, "year": 1, "hasFile": true, "movieFile": {"path": "p", "size": 1}}])",
         "Radarr movie list, element 0: 'title' is missing"},
        {"year", R"([{"id": 1, "title": "A", "hasFile": true, "movieFile": {"path": "p", "size": 1}}])",
         "Radarr movie list, element 0: 'year' is missing"},
        {"file path", "[" + movie_json("", R"({"size": 1})") + "]",
         "Radarr movie list, element 0.movieFile: 'path' is missing"},
        {"file size", "[" + movie_json("", R"({"path": "p", "relativePath": "p"})") + "]",
         "Radarr movie list, element 0.movieFile: 'size' is missing"},
        {"cover type",
         "[" + movie_json(R"("images": [{"remoteUrl": "x"}, {"coverType": "poster", "remoteUrl": "p"}])") + "]",
         "Radarr movie list, element 0.images[0]: 'coverType' is missing"},
        {"poster address", "[" + movie_json(R"("images": [{"coverType": "poster"}])") + "]",
         "Radarr movie list, element 0.images[0]: 'remoteUrl' is missing"},
        {"wrong type", "[" + movie_json(R"("tmdbId": "348")") + "]",
         "Radarr movie list, element 0: 'tmdbId' is not a 64-bit integer"},
        {"not a list", R"({"id": 1})", "Radarr movie list is not a JSON array"},
        {"not JSON", "<html>Radarr</html>", "Radarr movie list is not valid JSON: syntax error"},
        {"cut short after a failing movie",
         R"([{"id": 1, "year": 1, "hasFile": true, "movieFile": {"path": "p", "size": 1}}, {"id": 2)",
         "Radarr movie list is not valid JSON: incomplete JSON"},
    };
    for (const auto& c : cases) {
        fake_.radarr().answer("/api/v3/movie", c.body);
        auto radarr = client();
        EXPECT_EQ(failure_text<OutsideError>([&] { loop_.run(radarr.get_movies()); }), c.text) << c.name;
        loop_.run(radarr.aclose());
    }

    // An accepted tag list is as strict as the movie list; only a refused status turns into an
    // empty one.
    fake_.radarr().answer("/api/v3/tag", R"([{"id": 1, "label": "a"}, {"id": 2}])");
    auto radarr = client();
    EXPECT_EQ(failure_text<OutsideError>([&] { loop_.run(radarr.get_tags()); }),
              "Radarr tag list, element 1: 'label' is missing");
    loop_.run(radarr.aclose());
}

TEST_F(RadarrTest, OnlyA200TagListIsReadWhileOther2xxMovieListsAreReadOn) {
    // The body is a valid list of one tag, so the empty result below can come only from the
    // status.
    fake_.radarr().answer("/api/v3/tag", R"([{"id": 1, "label": "a"}])", 203);
    fake_.radarr().answer("/api/v3/movie", "[" + movie_json() + "]", 203);
    auto radarr = client();
    EXPECT_TRUE(loop_.run(radarr.get_tags()).empty());
    EXPECT_EQ(loop_.run(radarr.get_movies()).size(), 1u);
    loop_.run(radarr.aclose());
}

TEST_F(RadarrTest, TheConnectionTestSaysWhyItFailed) {
    // The first 250 bytes are ASCII, so substr(0, 200) below cuts by characters as well: 150 times
    // a, then 50 times e.
    const std::string long_body = std::string(150, 'a') + std::string(100, 'e') + "\xC3\xA9";
    std::string accented;  // 210 characters of two bytes each
    // Cutting at 200 bytes would keep only 100 of these; the expected text keeps 200 characters,
    // which are 400 bytes.
    for (int i = 0; i < 210; ++i) accented += "\xC3\xA9";
    struct Case {
        const char* name;
        std::optional<fake::Fault> fault;
        std::string key;
        std::string expected;
    };
    const std::string address = fake_.radarr().base_url() + "/api/v3/system/status";
    std::string accented_200;
    for (int i = 0; i < 200; ++i) accented_200 += "\xC3\xA9";
    // Whole JSON texts are compared, so member order and spacing count, and a success must carry
    // no error member. In the "dropped" case the raw string ends with an opening parenthesis,
    // which the text after the address closes.
    const Case cases[] = {
        {"connected", std::nullopt, API_KEY, R"({"connected":true})"},
        {"wrong key", std::nullopt, "wrong", R"({"connected":false,"error":"HTTP 401: "})"},
        {"long body", fake::Fault{.status = 401, .body = long_body}, API_KEY,
         R"({"connected":false,"error":"HTTP 401: )" + long_body.substr(0, 200) + "\"}"},
        {"characters, not bytes", fake::Fault{.status = 500, .body = accented}, API_KEY,
         R"({"connected":false,"error":"HTTP 500: )" + accented_200 + "\"}"},
        {"dropped", fake::Fault{.drop = true}, API_KEY,
         R"({"connected":false,"error":"Server disconnected without sending an answer ()" + address + ")\"}"},
        {"slow", fake::Fault{.delay = 3s}, API_KEY,
         R"({"connected":false,"error":"Timed out after 2 s waiting for the answer from )" + address + "\"}"},
    };
    for (const auto& c : cases) {
        // Faults stay set on the shared fake, so a case without one would otherwise inherit that
        // of the case before it.
        fake_.radarr().clear_faults();
        if (c.fault) fake_.radarr().set_fault("/api/v3/system/status", *c.fault);
        auto radarr = client("", c.key);
        // Failures come back as a value here, not as an exception, even for a dropped or timed-out
        // connection.
        EXPECT_EQ(json::write(loop_.run(radarr.test_connection())), c.expected) << c.name;
        loop_.run(radarr.aclose());
    }

    Loop loop;
    // Relies on nothing listening on port 1 of the machine that runs the tests.
    RadarrClient nowhere("127.0.0.1", 1, API_KEY);
    EXPECT_EQ(json::write(loop.run(nowhere.test_connection())),
              R"({"connected":false,"error":"Connection refused by 127.0.0.1:1"})");
    loop.run(nowhere.aclose());
}

TEST(RadarrClientConstruction, ABaseUrlWithoutLeadingSlashRunsIntoThePort) {
    // Host, port and base URL are joined as they stand, giving the port "7878radarr". The
    // constructor itself throws, so no server or loop is needed.
    EXPECT_THROW(RadarrClient("nas", 7878, "key", "radarr"), net::InvalidUrlError);
}
