// The Plex client against the fake server: the watched state of recorded sections, legacy agent
// ids, a section that cannot be read failing the whole answer, and a connection test that checks
// the token.
#include "services/plex_client.hpp"

#include "core/error_kinds.hpp"
#include "fake_support.hpp"

#include <gtest/gtest.h>

using namespace wayfold;
using namespace std::chrono_literals;
using services::PlexClient;
using services::WatchedSets;

namespace {

class PlexTest : public ::testing::Test {
protected:
    // A body must bring 64 KiB in every half second here: these answers are in at once.
    PlexClient client(const std::string& token = PLEX_TOKEN, unsigned short port = 0,
                      std::size_t id_budget = services::PLEX_ID_BUDGET) {
        net::Timeouts timeouts = net::Timeouts::all(2s);
        timeouts.pace_window = 500ms;
        return PlexClient("127.0.0.1", port ? port : fake_.plex().port(), token, timeouts, id_budget);
    }
    WatchedSets watched(const std::string& token = PLEX_TOKEN) {
        auto plex = client(token);
        auto result = loop_.run(plex.get_watched());
        loop_.run(plex.aclose());
        return result;
    }
    void sections(const std::string& directories) {
        fake_.plex().answer("/library/sections", "<MediaContainer>" + directories + "</MediaContainer>");
    }
    // The text of the failure of a watched answer, which must name Plex; empty when it does not fail.
    std::string watched_failure() {
        auto plex = client();
        std::string text;
        try {
            loop_.run(plex.get_watched());
        } catch (const OutsideError& error) {
            EXPECT_EQ(error.service(), "Plex");
            text = error.text();
        }
        loop_.run(plex.aclose());
        return text;
    }
    std::vector<std::string> targets() {
        std::vector<std::string> out;
        for (const auto& request : fake_.plex().requests()) out.push_back(request.target);
        return out;
    }

    // Members are destroyed in reverse order: the loop goes first, while the server it talked to
    // still exists.
    fake::FakeMediaServer fake_{fake_options()};
    Loop loop_;
};

std::string container(const std::string& children) { return "<MediaContainer>" + children + "</MediaContainer>"; }

}  // namespace

// No answer is set here: the expected ids come from the library the fake server offers by default.
TEST_F(PlexTest, CollectsTheWatchedStateOfRecordedSections) {
    const WatchedSets result = watched();
    EXPECT_EQ(result.movies, (std::set<std::int64_t>{181812, 812, 603}));
    EXPECT_EQ(result.episodes, (std::set<services::EpisodeKey>{{80337, 1, 1}, {12345, 0, 3}}));
    // The section list comes first, then one request for the movie section and two for the show
    // section: its series, then its episodes (type=4). "%3E%3E" is ">>" percent-encoded, so the
    // filter reads viewCount>>=0. The series request has no such filter, since its entries serve
    // to look up ids.
    EXPECT_EQ(targets(), (std::vector<std::string>{
                             "/library/sections",
                             "/library/sections/1/all?viewCount%3E%3E=0&includeGuids=1",
                             "/library/sections/2/all?includeGuids=1",
                             "/library/sections/2/all?type=4&viewCount%3E%3E=0",
                         }))
        << "the music section costs no request";
    // The token is expected as a header on every request, the section lists included; the targets
    // above show that it stays out of the URL.
    for (const auto& request : fake_.plex().requests()) {
        EXPECT_EQ(request.header("X-Plex-Token"), PLEX_TOKEN);
        EXPECT_EQ(request.header("Accept"), "application/xml");
    }
}

// Trouble with the section list itself gives empty sets, not an exception. That differs from a
// listed section whose content breaks off, which throws OutsideError.
TEST_F(PlexTest, AnUnreachableOrRejectingServerGivesEmptySets) {
    EXPECT_EQ(watched("wrong-token"), WatchedSets{});
    fake_.plex().answer("/library/sections", "this is not XML");
    EXPECT_EQ(watched(), WatchedSets{});

    // Port 1 is expected to have no listener, so the connection fails before any HTTP answer. Both
    // calls have to turn that into a plain result.
    auto nowhere = client(PLEX_TOKEN, 1);
    EXPECT_EQ(loop_.run(nowhere.get_watched()), WatchedSets{});
    EXPECT_FALSE(loop_.run(nowhere.test_connection()));
    loop_.run(nowhere.aclose());
}

TEST_F(PlexTest, MovieIdsAndViewCounts) {
    struct Case {
        const char* name;
        std::string videos;
        std::set<std::int64_t> movies;
    };
    const Case cases[] = {
        {"ids of other kinds",
         R"(<Video viewCount="1"><Guid id="imdb://tt1"/><Guid id="tmdb://603"/><Guid id="tvdb://1"/></Video>)",
         {603}},
        {"an ill-formed id loses only itself",
         R"(<Video viewCount="1"><Guid id="tmdb://abc"/><Guid id="tmdb://604"/><Guid id="tmdb://605"/></Video>)",
         {604, 605}},
        {"not watched",
         R"(<Video viewCount="0"><Guid id="tmdb://1"/></Video><Video><Guid id="tmdb://2"/></Video>)"
         R"(<Video viewCount=""><Guid id="tmdb://3"/></Video>)",
         {}},
        {"watched twice",
         R"(<Video viewCount="2"><Guid id="tmdb://7"/></Video><Video viewCount="1"><Guid id="tmdb://7"/></Video>)",
         {7}},
        {"legacy agents",
         R"(<Video viewCount="1" guid="com.plexapp.agents.themoviedb://603?lang=en"/>)"
         R"(<Video viewCount="1" guid="com.plexapp.agents.imdb://tt0133093?lang=en"/>)",
         {603}},
        {"deeper elements are not searched",
         R"(<Video viewCount="1"><Media><Guid id="tmdb://9"/></Media></Video>)",
         {}},
    };
    sections(R"(<Directory key="1" type="movie"/>)");
    for (const auto& c : cases) {
        // The answer is fixed text for this path, whatever the query filters. Unwatched videos
        // therefore reach the client, and its own check of viewCount is what gets tested.
        fake_.plex().answer("/library/sections/1/all", container(c.videos));
        EXPECT_EQ(watched().movies, c.movies) << c.name;
    }
}

TEST_F(PlexTest, EpisodesAreMatchedThroughTheirSeries) {
    sections(R"(<Directory key="2" type="show"/>)");
    // This answer links ratingKey to a tvdb id: 10 gives 81189, 11 has none, 12 gives 70327
    // through its legacy guid, and 13 gives 2, because the last well-formed id wins.
    fake_.plex().answer(
        "/library/sections/2/all",
        container(
            R"(<Directory ratingKey="10"><Guid id="tvdb://81189"/></Directory>)"
            R"(<Directory ratingKey="11"><Guid id="tmdb://5"/></Directory>)"
            R"(<Directory ratingKey="12" guid="com.plexapp.agents.thetvdb://70327?lang=en"/>)"
            R"(<Directory ratingKey="13"><Guid id="tvdb://1"/><Guid id="tvdb://bad"/><Guid id="tvdb://2"/></Directory>)"));
    // Series and episodes share one path; the {"type", "4"} argument ties this answer to the
    // episode request and leaves the series answer in place.
    fake_.plex().answer("/library/sections/2/all",
                        container(R"(<Video viewCount="1" grandparentRatingKey="10" parentIndex="0" index="3"/>)"
                                  R"(<Video viewCount="1" grandparentRatingKey="11" parentIndex="1" index="1"/>)"
                                  R"(<Video viewCount="2" grandparentRatingKey="12" parentIndex="4" index="2"/>)"
                                  R"(<Video viewCount="1" grandparentRatingKey="13" parentIndex="1" index="1"/>)"
                                  R"(<Video viewCount="1" grandparentRatingKey="10" parentIndex="" index="4"/>)"
                                  R"(<Video viewCount="1" grandparentRatingKey="10" index="5"/>)"
                                  R"(<Video viewCount="0" grandparentRatingKey="10" parentIndex="1" index="6"/>)"
                                  R"(<Video viewCount="1" grandparentRatingKey="99" parentIndex="1" index="7"/>)"),
                        200, {{"type", "4"}});
    // Three of eight videos remain. Season 0 is a real season, so key 10 gives {81189, 0, 3},
    // whereas an empty or absent parentIndex drops the episode. The others fall out because series
    // 11 has no tvdb id, 99 is not in the series list, or viewCount is 0.
    EXPECT_EQ(watched().episodes, (std::set<services::EpisodeKey>{{81189, 0, 3}, {70327, 4, 2}, {2, 1, 1}}));
}

// A listing cut short would leave out what it did not reach, which reads as nothing watched.
TEST_F(PlexTest, ASectionThatCannotBeReadToItsEndFailsTheAnswer) {
    struct Case {
        const char* name;
        std::string section = "1";  // the key of the failing section
        fake::Fault fault;          // on the failing section's path
        std::string movies = container(R"(<Video viewCount="1"><Guid id="tmdb://1"/></Video>)"
                                       R"(<Video viewCount="1"><Guid id="tmdb://2"/></Video>)");
        std::string episodes = container("");
        std::string says;  // in the failure's text
    };
    const Case cases[] = {
        {.name = "the connection closes mid-body",
         .fault = {.body_fault = fake::BodyFault::truncated},
         .says = "closed before the answer was complete"},
#ifndef _WIN32  // Wine hands a reset over as the connection's end
        {.name = "the connection is reset mid-body", .fault = {.body_fault = fake::BodyFault::reset}, .says = "reset"},
#endif
        {.name = "no answer at all", .fault = {.drop = true}, .says = "without sending an answer"},
        {.name = "the body ends inside the XML",
         .fault = {.body_fault = fake::BodyFault::malformed},
         .says = "movie section 1 is not XML: "},
        {.name = "a view count that is not an integer",
         .movies = container(R"(<Video viewCount="1"><Guid id="tmdb://1"/></Video><Video viewCount="x"/>)"),
         .says = "movie section 1: viewCount 'x' is not an integer"},
        {.name = "the series request fails",
         .section = "2",
         .fault = {.body_fault = fake::BodyFault::truncated},
         .says = "show section 2: The connection closed"},
        {.name = "the episodes are not XML",
         .section = "2",
         .episodes = "<MediaContainer><Video",
         .says = "episode list of section 2 is not XML"},
        {.name = "a redirect, told without its user information and query",
         .fault = {.redirect = "http://user:secret@127.0.0.1:9"},
         .says = "movie section 1: Plex answered with a redirect to http://127.0.0.1:9/library/sections/1/all: check "
                 "HTTPS and the URL base"},
        {.name = "the series request redirected",
         .section = "2",
         .fault = {.status = 301, .redirect = "http://127.0.0.1:9"},
         .says = "show section 2: Plex answered with a redirect to http://127.0.0.1:9/library/sections/2/all"},
        {.name = "a byte now and then",
         .fault = {.drip = 20ms},
         .says = "movie section 1: Timed out: the answer from http://127.0.0.1:"},
        {.name = "a season that is not an integer",
         .section = "2",
         .episodes = container(R"(<Video viewCount="1" grandparentRatingKey="10" parentIndex="one" index="1"/>)"),
         .says = "episode list of section 2: parentIndex 'one' is not an integer"},
        // Bounds of a hostile answer: neither is held whole, nor expanded.
        {.name = "an element larger than the reader may hold",
         .movies = container(R"(<Video viewCount="1" title=")" + std::string(10 * 1024 * 1024, 'x') + R"("/>)"),
         .says = "movie section 1 needs more than 16 MiB to be read"},
        {.name = "a document type and its entities",
         .movies = R"(<!DOCTYPE MediaContainer [<!ENTITY a "tmdb://7">]>)" +
                   container(R"(<Video viewCount="1"><Guid id="&a;"/></Video>)"),
         .says = "movie section 1 declares a document type"},
    };
    const std::string series = container(R"(<Directory ratingKey="10"><Guid id="tvdb://5"/></Directory>)");
    sections(R"(<Directory key="1" type="movie"/><Directory key="2" type="show"/>)");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fake_.plex().clear_faults();
        fake_.plex().answer("/library/sections/1/all", c.movies);
        fake_.plex().answer("/library/sections/2/all", series);
        fake_.plex().answer("/library/sections/2/all", c.episodes, 200, {{"type", "4"}});
        fake_.plex().set_fault("/library/sections/" + c.section + "/all", c.fault);
        const std::string failure = watched_failure();
        EXPECT_NE(failure.find(c.says), std::string::npos) << failure;
        const std::string named = (c.section == "1" ? "movie section 1" : "section 2");
        EXPECT_NE(failure.find(named), std::string::npos) << failure;
    }
}

// The ids of all sections together are bounded: an id read twice costs one.
TEST_F(PlexTest, TheWatchedIdsOfAllSectionsCountAgainstOneBudget) {
    struct Case {
        std::size_t budget;
        std::string failure;  // none: the recorded watched state
    };
    const std::string passes = " ids, the most it may hold";
    const Case cases[] = {
        {2, "Plex: movie section 1: the watched state passes 2" + passes},
        {3, "Plex: show section 2: the watched state passes 3" + passes},
        {services::PLEX_ID_BUDGET, ""},
    };
    for (const Case& c : cases) {
        auto plex = client(PLEX_TOKEN, 0, c.budget);
        try {
            const WatchedSets result = loop_.run(plex.get_watched());
            EXPECT_EQ(c.failure, "") << "no failure";
            EXPECT_EQ(result.movies.size(), 3u);
        } catch (const OutsideError& error) {
            EXPECT_EQ(error.service() + ": " + error.text(), c.failure);
        }
        loop_.run(plex.aclose());
    }

    sections(R"(<Directory key="1" type="movie"/>)");
    fake_.plex().answer("/library/sections/1/all",
                        container(R"(<Video viewCount="2"><Guid id="tmdb://7"/><Guid id="tmdb://7"/></Video>)"
                                  R"(<Video viewCount="1" guid="com.plexapp.agents.themoviedb://7"/>)"));
    auto plex = client(PLEX_TOKEN, 0, 1);
    EXPECT_EQ(loop_.run(plex.get_watched()).movies, (std::set<std::int64_t>{7}));
    loop_.run(plex.aclose());
}

// Another status than 200 says there is no listing: nothing is cut short.
TEST_F(PlexTest, ASectionAnsweredWithAnotherStatusIsPassedOver) {
    sections(R"(<Directory key="1" type="movie"/><Directory key="2" type="show"/><Directory key="3" type="artist"/>)"
             R"(<Directory key="4" type="movie"/><Directory key="5" type="show"/><Directory key="6" type="movie"/>)");
    fake_.plex().answer("/library/sections/1/all", container(R"(<Video viewCount="1"><Guid id="tmdb://1"/></Video>)"));
    fake_.plex().answer("/library/sections/2/all",
                        container(R"(<Directory ratingKey="10"><Guid id="tvdb://5"/></Directory>)"));
    fake_.plex().answer("/library/sections/2/all", "", 500, {{"type", "4"}});
    fake_.plex().answer("/library/sections/4/all", "Not Found", 404);
    fake_.plex().answer("/library/sections/5/all", "Unauthorized", 401);
    // A good section after the failing ones: id 6 in the result shows that reading went on past
    // them.
    fake_.plex().answer("/library/sections/6/all", container(R"(<Video viewCount="1"><Guid id="tmdb://6"/></Video>)"));

    const WatchedSets result = watched();
    EXPECT_EQ(result.movies, (std::set<std::int64_t>{1, 6}));
    EXPECT_TRUE(result.episodes.empty());
    for (const auto& target : targets()) EXPECT_EQ(target.find("/library/sections/3/"), std::string::npos);
    // One request for the section list, one each for movie sections 1, 4 and 6, two for show
    // section 2 and one for show section 5 make seven.
    EXPECT_EQ(targets().size(), 7u) << "no episodes request after the series request of section 5 failed";
}

TEST_F(PlexTest, TheConnectionTestConfirmsTheToken) {
    auto good = client();
    EXPECT_TRUE(loop_.run(good.test_connection()));
    loop_.run(good.aclose());

    // Drops the good client's requests, so the list below holds the wrong token's alone.
    fake_.plex().clear_requests();
    auto wrong = client("wrong-token");
    EXPECT_FALSE(loop_.run(wrong.test_connection()));
    loop_.run(wrong.aclose());
    EXPECT_EQ(targets(), (std::vector<std::string>{"/identity", "/library/sections"}))
        << "/identity answers without checking the token";
}

namespace {

// A movie section of `count` watched films, TMDB ids 1 to count.
std::string watched_movies(int count, const std::string& container_attributes = "") {
    std::string videos;
    for (int id = 1; id <= count; ++id)
        videos += R"(<Video viewCount="1"><Guid id="tmdb://)" + std::to_string(id) + R"("/></Video>)";
    return "<MediaContainer" + container_attributes + ">" + videos + "</MediaContainer>";
}

std::set<std::int64_t> ids_up_to(int count) {
    std::set<std::int64_t> ids;
    for (int id = 1; id <= count; ++id) ids.insert(id);
    return ids;
}

}  // namespace

// A listing is read in pages until its totalSize; a server that does not page is read once.
TEST_F(PlexTest, ListingsAreReadInPages) {
    struct Case {
        const char* name;
        fake::Paging paging;
        std::string movies;
        std::vector<std::string> starts;  // X-Plex-Container-Start of each request for the section
        int films = 2500;
    };
    const Case cases[] = {
        {.name = "pages of a thousand",
         .paging = {.required = true},
         .movies = watched_movies(2500),
         .starts = {"0", "1000", "2000"}},
        {.name = "a server that gives fewer a page than asked",
         .paging = {.cap = 900},
         .movies = watched_movies(2500),
         .starts = {"0", "900", "1800"}},
        {.name = "exactly one page", .movies = watched_movies(1000), .starts = {"0"}, .films = 1000},
        {.name = "an older server answering everything, without totalSize",
         .paging = {.honoured = false},
         .movies = watched_movies(2500),
         .starts = {"0"}},
        {.name = "an older server answering everything, with its totalSize",
         .paging = {.honoured = false},
         .movies = watched_movies(2500, R"( totalSize="2500")"),
         .starts = {"0"}},
    };
    sections(R"(<Directory key="1" type="movie"/>)");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fake_.plex().set_paging(c.paging);
        fake_.plex().answer("/library/sections/1/all", c.movies);
        fake_.plex().clear_requests();
        EXPECT_EQ(watched().movies, ids_up_to(c.films));
        std::vector<std::string> starts;
        for (const auto& request : fake_.plex().requests()) {
            if (request.path() != "/library/sections/1/all") continue;
            starts.push_back(request.header("X-Plex-Container-Start").value_or("(none)"));
            EXPECT_EQ(request.header("X-Plex-Container-Size"), "1000");
        }
        EXPECT_EQ(starts, c.starts);
    }
}

// Every listing of the recorded library, movies, series and episodes, pages.
TEST_F(PlexTest, TheRecordedLibraryReadsTheSameAPageOfOneAtATime) {
    fake_.plex().set_paging({.required = true, .cap = 1});
    const WatchedSets result = watched();
    EXPECT_EQ(result.movies, (std::set<std::int64_t>{181812, 812, 603}));
    EXPECT_EQ(result.episodes, (std::set<services::EpisodeKey>{{80337, 1, 1}, {12345, 0, 3}}));
    EXPECT_GT(fake_.plex().requests().size(), 4u);
}

TEST_F(PlexTest, APageThatFailsFailsTheAnswer) {
    struct Case {
        const char* name;
        fake::Paging paging;
        fake::Fault fault;
        std::string movies = watched_movies(2500);
        std::string says;
    };
    const Case cases[] = {
        {.name = "the first page refused",
         .fault = {.status = 400},
         .says = "movie section 1: the page from item 0 was answered with 400 Bad Request"},
        {.name = "a later page refused",
         .fault = {.status = 400, .after = 1},
         .says = "movie section 1: the page from item 1000 was answered with 400 Bad Request"},
        {.name = "a later page answered with another status",
         .fault = {.status = 503, .after = 2},
         .says = "movie section 1: the page from item 2000 was answered with 503 Service Unavailable"},
        {.name = "a later page cut short",
         .fault = {.body_fault = fake::BodyFault::truncated, .after = 1},
         .says = "movie section 1: The connection closed before the answer was complete"},
        {.name = "a later page from the start again",
         .paging = {.honoured = false},
         .movies = watched_movies(1000, R"( offset="0" totalSize="2500")"),
         .says = "movie section 1: the page from item 1000 was answered from item 0"},
        {.name = "a listing that ends before its total",
         .paging = {.honoured = false},
         .movies = R"(<MediaContainer offset="0" totalSize="5"/>)",
         .says = "movie section 1: the listing ended at item 0 of its 5"},
        {.name = "a total that is not an integer",
         .paging = {.honoured = false},
         .movies = R"(<MediaContainer totalSize="many"/>)",
         .says = "movie section 1: totalSize 'many' is not an integer"},
    };
    sections(R"(<Directory key="1" type="movie"/>)");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fake_.plex().clear_faults();
        fake_.plex().set_paging(c.paging);
        fake_.plex().answer("/library/sections/1/all", c.movies);
        fake_.plex().set_fault("/library/sections/1/all", c.fault);
        const std::string failure = watched_failure();
        EXPECT_NE(failure.find(c.says), std::string::npos) << failure;
    }
}
