// POST /api/queue/start over a real socket against real files: the event stream byte for byte,
// the log lines, items that fail alone while the batch goes on, links on the drive, and the stop
// route's answers. (Drives pulled, stops and departing clients mid-copy: queue_drive_test.cpp.)
#include "core/platform/paths.hpp"
#include "log_capture.hpp"
#include "posix_only.hpp"
#include "stream_client.hpp"
#include "temp_dir.hpp"
#include "test_server.hpp"

#include <boost/json.hpp>
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace asio = boost::asio;
namespace bhttp = boost::beast::http;
namespace bj = boost::json;
namespace fs = std::filesystem;

namespace {

// Sends batches to a test server over HTTP and compares the streamed events, the log lines and the
// files left on disk with exact expectations. Most cases build their items with item() and pass
// them to run(), which returns once the stream has ended; files and log are looked at after that,
// when the batch no longer changes them. Requests that must be refused go through http_post
// instead, since they get a plain answer and no stream. Each case has its own folder, log capture
// and server from the fixture, so none depends on another having run.
constexpr std::size_t MiB = 1048576;

// src is text while dest_dir is a path: the source is often a remote path that the server has yet
// to map, and it must arrive exactly as the case wrote it.
bj::object item(std::string id, std::string label, std::string src, const fs::path& dest_dir, std::string relative) {
    return {{"id", std::move(id)},
            {"label", std::move(label)},
            {"src_path", std::move(src)},
            {"dest_dir", dest_dir.string()},
            {"relative_path", std::move(relative)}};
}

class QueueStreamTest : public ::testing::Test {
protected:
    // Blocks until the server ends the stream, so a caller can check files and log right
    // afterwards without waiting.
    StreamClient::Received run(const bj::object& body) {
        StreamClient client(server.port(), bj::serialize(body));
        client.read_to_end();
        return client.parse();
    }

    // The order of these members matters: local, drive and the server's config path are all
    // derived from dir, and destruction in reverse order ends the server before the folder it
    // works in.
    TempDir dir;
    fs::path local = dir.path() / "local";
    // Named here but not created. The cases about refused requests rely on that: a drive folder
    // that still does not exist at the end shows that nothing was written.
    fs::path drive = dir.path() / "drive";
    LogCapture log{"queue"};  // outlives the server
    TestServer server{context_for(dir.path() / "config.json")};
};

// Five items in one batch take five different ways: a copy, a skip, a missing source, a refused
// destination and an empty file. The ones that fail stand between others, so the stream also shows
// that the next item still starts.
TEST_F(QueueStreamTest, BatchOfMoviesAndEpisodesStreamsExactEvents) {
    SKIP_ON_WINDOWS("/dev/full as a destination; blackbox.py streams a copy on Windows");
    // Progress comes once per MiB, so three of them give 33, 67 and 100. The bytes repeat every
    // 251, which does not divide a MiB, so each MiB starts at another point of the pattern and a
    // chunk written twice or out of place would show.
    std::string movie(3 * MiB, '\0');
    for (std::size_t i = 0; i < movie.size(); ++i) movie[i] = static_cast<char>(i % 251);
    write_file(local / "movies" / "Amélie (2001)" / "Amélie.mkv", movie);
    // The source and the file already on the drive have the same size but different letters, so
    // reading the drive's file afterwards tells whether it was left alone.
    write_file(local / "tv" / "Show" / "Season 1" / "e1.mkv", std::string(1000, 'a'));
    write_file(drive / "TV" / "Show" / "Season 1" / "e1.mkv", std::string(1000, 'b'));
    // One byte over a MiB: had the copy to /dev/full begun, a progress event could come before its
    // error. None is expected, so the refusal has to come first.
    write_file(local / "tv" / "Show" / "Season 1" / "e2.mkv", std::string(MiB + 1, 'c'));
    // An empty source has no bytes to report: its item goes from "start" straight to "done", and
    // the file must still be made.
    write_file(local / "tv" / "Show" / "Season 1" / "e3.mkv", "");
    // This path is pasted unescaped into the expected JSON and log, which holds as long as the
    // temp folder's path has no character that JSON escapes.
    const std::string missing = (local / "movies" / "Gone (1999)" / "Gone.mkv").string();

    // The first source says "/srv/Movies" while the prefix says "/srv/movies", so the mapping must
    // ignore case in a full run too. The id ep-11 is used twice: ids need not be unique, and
    // events simply repeat them. skip_existing is left out, so existing files are skipped by
    // default.
    const bj::object body{
        {"items",
         bj::array{
             item("movie-7", "Amélie", "/srv/Movies/Amélie (2001)/Amélie.mkv", drive / "Movies",
                  "Amélie (2001)/Amélie.mkv"),
             item("ep-11", "Show – S01E01", "/tv/Show/Season 1/e1.mkv", drive / "TV", "Show/Season 1/e1.mkv"),
             item("movie-8", "Gone", "/srv/movies/Gone (1999)/Gone.mkv", drive / "Movies", "Gone (1999)/Gone.mkv"),
             item("ep-12", "Show – S01E02", "/tv/Show/Season 1/e2.mkv", "/dev", "full"),
             item("ep-11", "Show – S01E03", "/tv/Show/Season 1/e3.mkv", drive / "TV", "Show/Season 1/e3.mkv"),
         }},
        {"radarr_remote_prefix", "/srv/movies"},
        {"radarr_local_prefix", (local / "movies").string()},
        {"sonarr_remote_prefix", "/tv/"},
        {"sonarr_local_prefix", (local / "tv").string() + "/"},
    };
    const auto received = run(body);
    EXPECT_EQ(received.status, 200);
    EXPECT_EQ(received.content_type, "text/event-stream; charset=utf-8");
    EXPECT_TRUE(received.complete);

    // Every report reaches the client: it keeps up, so none is stale when its copy ends.
    const std::string expected =
        event(R"({"type": "start", "id": "movie-7", "label": "Am\u00e9lie"})") +
        event(R"({"type": "progress", "id": "movie-7", "percent": 33})") +
        event(R"({"type": "progress", "id": "movie-7", "percent": 67})") +
        event(R"({"type": "progress", "id": "movie-7", "percent": 100})") +
        event(R"({"type": "done", "id": "movie-7"})") +
        event(R"({"type": "start", "id": "ep-11", "label": "Show \u2013 S01E01"})") +
        event(R"({"type": "skipped", "id": "ep-11"})") +
        event(R"({"type": "start", "id": "movie-8", "label": "Gone"})") +
        event(R"({"type": "error", "id": "movie-8", "message": "Source file not found: )" + missing + R"("})") +
        event(R"({"type": "start", "id": "ep-12", "label": "Show \u2013 S01E02"})") +
        event(R"({"type": "error", "id": "ep-12", "message": "The destination is not a regular file: /dev/full"})") +
        event(R"({"type": "start", "id": "ep-11", "label": "Show \u2013 S01E03"})") +
        event(R"({"type": "done", "id": "ep-11"})") + event(R"({"type": "complete"})");
    EXPECT_EQ(received.body, expected);

    // EXPECT_TRUE around the comparison keeps a mismatch from printing 3 MiB of bytes; the short
    // files below can use EXPECT_EQ.
    EXPECT_TRUE(read_file(drive / "Movies" / "Amélie (2001)" / "Amélie.mkv") == movie);
    EXPECT_EQ(read_file(drive / "TV" / "Show" / "Season 1" / "e1.mkv"), std::string(1000, 'b'));
    EXPECT_TRUE(fs::exists(drive / "TV" / "Show" / "Season 1" / "e3.mkv"));
    // A device under the destination's name is neither written nor replaced.
    EXPECT_TRUE(fs::is_character_file("/dev/full"));
    // The part file is where an unfinished copy lies next to its destination; its absence shows
    // that not even that was started in /dev.
    EXPECT_FALSE(fs::exists("/dev/full.wayfold-part"));

    const std::string movie_src = (local / "movies" / "Amélie (2001)" / "Amélie.mkv").string();
    const std::string e1_src = (local / "tv" / "Show" / "Season 1" / "e1.mkv").string();
    const std::string e2_src = (local / "tv" / "Show" / "Season 1" / "e2.mkv").string();
    const std::string e3_src = (local / "tv" / "Show" / "Season 1" / "e3.mkv").string();
    // Each item logs its raw path, its mapped source and its destination in one line, then its
    // outcome in a second; progress is not logged. Labels stay UTF-8 here, unlike in the events.
    // Both Sonarr prefixes end in "/", and are logged that way, yet the mapped source has a single
    // slash at the joint.
    const std::vector<std::string> expected_log{
        "info|Queue started: 5 items",
        "debug|Radarr mapping: '/srv/movies' -> '" + (local / "movies").string() + "'",
        "debug|Sonarr mapping: '/tv/' -> '" + (local / "tv").string() + "/'",
        "info|[Amélie] src_raw='/srv/Movies/Amélie (2001)/Amélie.mkv' -> src='" + movie_src + "' -> dest='" +
            (drive / "Movies").string() + "/Amélie (2001)/Amélie.mkv'",
        "info|[Amélie] DONE",
        "info|[Show – S01E01] src_raw='/tv/Show/Season 1/e1.mkv' -> src='" + e1_src + "' -> dest='" +
            (drive / "TV").string() + "/Show/Season 1/e1.mkv'",
        "info|[Show – S01E01] SKIPPED (file exists at dest)",
        "info|[Gone] src_raw='/srv/movies/Gone (1999)/Gone.mkv' -> src='" + missing + "' -> dest='" +
            (drive / "Movies").string() + "/Gone (1999)/Gone.mkv'",
        "error|[Gone] ERROR: Source file not found: " + missing,
        "info|[Show – S01E02] src_raw='/tv/Show/Season 1/e2.mkv' -> src='" + e2_src + "' -> dest='/dev/full'",
        "error|[Show – S01E02] ERROR: The destination is not a regular file: /dev/full",
        "info|[Show – S01E03] src_raw='/tv/Show/Season 1/e3.mkv' -> src='" + e3_src + "' -> dest='" +
            (drive / "TV").string() + "/Show/Season 1/e3.mkv'",
        "info|[Show – S01E03] DONE",
    };
    EXPECT_EQ(log.lines(), expected_log);
}

// Old and new file are both 1 MiB, so size cannot tell them apart: the letters changing from 'o'
// to 'n' show that the file was really written again. One MiB gives a single report, 100.
TEST_F(QueueStreamTest, CopiesAgainWhenNotSkippingExisting) {
    write_file(local / "a.mkv", std::string(MiB, 'n'));
    write_file(drive / "a.mkv", std::string(MiB, 'o'));
    const auto received = run({{"items", bj::array{item("movie-1", "A", (local / "a.mkv").string(), drive, "a.mkv")}},
                               {"skip_existing", false}});
    EXPECT_EQ(received.body, event(R"({"type": "start", "id": "movie-1", "label": "A"})") +
                                 event(R"({"type": "progress", "id": "movie-1", "percent": 100})") +
                                 event(R"({"type": "done", "id": "movie-1"})") + event(R"({"type": "complete"})"));
    EXPECT_EQ(read_file(drive / "a.mkv"), std::string(MiB, 'n'));
}

TEST_F(QueueStreamTest, DestinationOutsideTheFolderIsAnErrorAndTheBatchGoesOn) {
    write_file(local / "a.mkv", "abc");
    write_file(local / "b.mkv", "def");
    // as it reads inside the event's JSON string (Windows paths hold backslashes)
    const std::string quoted = bj::serialize(bj::string((drive / "../escaped.mkv").string()));
    // serialize puts quotes around the text. They are cut off because the path goes into the
    // middle of a longer JSON string.
    const std::string escaping = quoted.substr(1, quoted.size() - 2);
    const bj::array items{item("movie-1", "A", (local / "a.mkv").string(), drive, "../escaped.mkv"),
                          item("movie-2", "B", (local / "b.mkv").string(), drive, "B/b.mkv")};
    const auto received = run({{"items", items}});
    EXPECT_EQ(
        received.body,
        event(R"({"type": "start", "id": "movie-1", "label": "A"})") +
            event(R"({"type": "error", "id": "movie-1", "message": "Destination is outside the destination folder: )" +
                  escaping + R"("})") +
            event(R"({"type": "start", "id": "movie-2", "label": "B"})") +
            event(R"({"type": "progress", "id": "movie-2", "percent": 100})") +
            event(R"({"type": "done", "id": "movie-2"})") + event(R"({"type": "complete"})"));
    // This is where drive plus "../escaped.mkv" leads once the ".." is resolved, so a file that
    // got out would be found here.
    EXPECT_FALSE(fs::exists(dir.path() / "escaped.mkv"));
    EXPECT_EQ(read_file(drive / "B" / "b.mkv"), "def");

    // The check route is given the same items: the escaping one is reported as not there and does
    // not fail the whole request.
    const auto check = http_post(server.port(), "/api/queue/check", bj::serialize(bj::object{{"items", items}}));
    EXPECT_EQ(bj::parse(check.body()).at("item_exists").at("movie-1"), false);
}

// A batch without items is valid, unlike a body without the "items" key: the stream opens, carries
// "complete" and ends.
TEST_F(QueueStreamTest, EmptyBatchCarriesOnlyComplete) {
    const auto received = run({{"items", bj::array{}}});
    EXPECT_TRUE(received.complete);
    EXPECT_EQ(received.body, event(R"({"type": "complete"})"));
    // Must be an ASSERT: front() on an empty vector is undefined behaviour.
    ASSERT_FALSE(log.lines().empty());
    EXPECT_EQ(log.lines().front(), "info|Queue started: 0 items");
}

TEST_F(QueueStreamTest, RefusesABodyThatIsNoBatchAndCopiesNothing) {
    write_file(local / "a.mkv", "abc");
    // A complete item but for relative_path, which has no default.
    const bj::object incomplete{
        {"id", "movie-1"}, {"label", "A"}, {"src_path", (local / "a.mkv").string()}, {"dest_dir", drive.string()}};
    // In turn: no "items", an item that lacks a field, and a skip_existing that is no boolean. The
    // last has a complete item, so the wrong type alone must be enough to refuse the body.
    const std::string bodies[] = {
        bj::serialize(bj::object{{"skip_existing", false}}),
        bj::serialize(bj::object{{"items", bj::array{incomplete}}}),
        bj::serialize(
            bj::object{{"items", bj::array{item("movie-1", "A", "/a", drive, "a.mkv")}}, {"skip_existing", "maybe"}}),
    };
    for (const std::string& body : bodies) {
        SCOPED_TRACE(body);
        const auto response = http_post(server.port(), "/api/queue/start", body);
        EXPECT_EQ(response.result_int(), 422);
        EXPECT_EQ(response[bhttp::field::content_type], "application/json");
    }
    // The log has no line at all, not even "Queue started": the body is judged before the batch
    // begins, which is also why the answer can be a 422 with JSON and not an event stream.
    EXPECT_FALSE(fs::exists(drive));
    EXPECT_TRUE(log.lines().empty());
}

// One item whose folder cannot be made, or whose destination folder is no absolute path or could
// reach any folder, fails alone: nothing is written for it and the batch goes on.
TEST_F(QueueStreamTest, AnItemThatCannotBePlacedFailsAloneAndTheBatchGoesOn) {
    write_file(local / "a.mkv", "abc");
    write_file(local / "b.mkv", "abc");
    // A regular file where a folder is expected: making "A" under it fails with the system's "Not
    // a directory".
    write_file(dir.path() / "not-a-drive", "");
    // Linux file systems commonly allow 255 bytes in a name, so 300 cannot be created as a folder.
    const std::string long_name(300, 'n');
    // The one good item, movie-5, comes last, behind six that fail, so its copy shows that none of
    // them ended the batch. The folder of movie-7 would resolve to a plain "elsewhere" next to the
    // drive; it is refused for holding "..", wherever that leads.
    bj::array items{
        item("movie-1", "A", (local / "a.mkv").string(), dir.path() / "not-a-drive", "A/a.mkv"),
        item("movie-2", "Long", (local / "a.mkv").string(), drive, long_name + "/a.mkv"),
        item("movie-3", "Empty", (local / "a.mkv").string(), "", "a.mkv"),
        item("movie-4", "Relative", (local / "a.mkv").string(), "relative-drive", "a.mkv"),
        item("movie-6", "Root", (local / "a.mkv").string(), wayfold::platform::system_root(), "tmp/a.mkv"),
        item("movie-7", "Dotted", (local / "a.mkv").string(), drive / ".." / "elsewhere", "a.mkv"),
        item("movie-5", "B", (local / "b.mkv").string(), drive, "b.mkv"),
    };
    const auto received = run({{"items", items}});
    EXPECT_TRUE(received.complete);
    EXPECT_FALSE(fs::exists(dir.path() / "elsewhere"));
    const std::string root = wayfold::platform::utf8_text(wayfold::platform::system_root());
    const std::string dotted = (drive / ".." / "elsewhere").string();
    // The system's own texts: the failing folder and its error number differ between systems.
#ifdef _WIN32
    const std::string not_a_folder, too_long;
#else
    // The number and wording are Linux's. The path in the message is the folder at which creation
    // failed, not the item's file: for the long name it ends before "/a.mkv".
    const std::string not_a_folder = "Not a directory (os error 20): " + (dir.path() / "not-a-drive").string();
    const std::string too_long = "File name too long (os error 36): " + (drive / long_name).string();
#endif
    struct Expected {
        std::string type, id, message;  // an empty error message: any text
    };
    const std::vector<Expected> expected{
        {"start", "movie-1", ""}, {"error", "movie-1", not_a_folder},
        {"start", "movie-2", ""}, {"error", "movie-2", too_long},
        {"start", "movie-3", ""}, {"error", "movie-3", "No destination folder is set: choose one in Settings"},
        {"start", "movie-4", ""}, {"error", "movie-4", "Destination folder is not an absolute path: relative-drive"},
        {"start", "movie-6", ""}, {"error", "movie-6", "Destination folder is the root of the system disk: " + root},
        {"start", "movie-7", ""}, {"error", "movie-7", "Destination folder holds a \".\" or \"..\" name: " + dotted},
        {"start", "movie-5", ""}, {"progress", "movie-5", ""},
        {"done", "movie-5", ""},  {"complete", "", ""},
    };
    std::vector<bj::object> events;
    // Cuts the JSON out of each "data: " line: the mark is 6 characters long, and the text runs to
    // the next newline. For "data: {}" at 0 the newline is at 8, so 8 - 0 - 6 = 2 characters are
    // parsed. This needs messages that do not hold "data: " themselves.
    for (std::size_t at = received.body.find("data: "); at != std::string::npos;
         at = received.body.find("data: ", at + 1))
        events.push_back(bj::parse(received.body.substr(at + 6, received.body.find('\n', at) - at - 6)).as_object());
    // Must stop the test on a mismatch, because the loop below reads expected[i] for every event
    // received.
    ASSERT_EQ(events.size(), expected.size()) << received.body;
    for (std::size_t i = 0; i < events.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(events[i].at("type"), bj::value(expected[i].type));
        // "complete" has no id, and at() throws on a missing key, so the loop has to move on
        // before the id is read.
        if (expected[i].type == "complete") continue;
        EXPECT_EQ(events[i].at("id"), bj::value(expected[i].id));
        if (expected[i].type != "error") continue;
        const std::string message(events[i].at("message").as_string());
        // Where the system's wording is not fixed, the message may be anything but empty.
        if (expected[i].message.empty())
            EXPECT_FALSE(message.empty());
        else
            EXPECT_EQ(message, expected[i].message);
    }
    EXPECT_EQ(read_file(drive / "b.mkv"), "abc");
    // A relative or empty destination folder would resolve against the working directory, so these
    // two names are looked for there.
    EXPECT_FALSE(fs::exists("relative-drive"));
    EXPECT_FALSE(fs::exists("a.mkv"));
}

}  // namespace

// A pipe or a device as the source would hold a worker forever or fill the drive: each is an
// error naming it, nothing is written, and neither the batch nor other requests wait on it.
TEST_F(QueueStreamTest, SourcesThatAreNotRegularFilesAreRefused) {
#ifdef _WIN32
    GTEST_SKIP() << "POSIX only: FIFOs and /dev/zero";
#else
    fs::create_directories(local);
    // Opening a pipe to read blocks until somebody opens it to write, and nobody does here;
    // /dev/zero opens at once but never reaches an end. The server has to look at the kind of file
    // before it starts reading.
    const fs::path pipe = local / "pipe.mkv";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    write_file(local / "real.mkv", "abc");
    const auto batch = [&](const fs::path& to) {
        return bj::object{{"items", bj::array{
                                        item("movie-1", "Pipe", pipe.string(), to, "pipe.mkv"),
                                        item("movie-2", "Zero", "/dev/zero", to, "zero.mkv"),
                                        item("movie-3", "Real", (local / "real.mkv").string(), to, "real.mkv"),
                                    }}};
    };
    // More batches at once than the server has workers, each to a folder of its own.
    std::vector<std::unique_ptr<StreamClient> > clients;
    // All the clients are created before the first is read, so their batches can be under way
    // together.
    for (int i = 0; i < 6; ++i) {
        const std::string body = bj::serialize(batch(drive / std::to_string(i)));
        clients.push_back(std::make_unique<StreamClient>(server.port(), body));
    }
    // Asked before any stream has been read: with workers stuck on the pipes, this request would
    // not be answered.
    EXPECT_EQ(http_get(server.port(), "/api/health").result_int(), 200);
    // Whether this report arrives is a matter of timing, because the clients are read one after
    // another and a report can be stale by the time its copy ends. It is taken out where present,
    // so that the rest can be compared exactly.
    const std::string progress = event(R"({"type": "progress", "id": "movie-3", "percent": 100})");
    for (auto& client : clients) {
        client->read_to_end();
        auto received = client->parse();
        EXPECT_TRUE(received.complete);
        if (const auto at = received.body.find(progress); at != std::string::npos)
            received.body.erase(at, progress.size());
        EXPECT_EQ(received.body,
                  event(R"({"type": "start", "id": "movie-1", "label": "Pipe"})") +
                      event(R"({"type": "error", "id": "movie-1", "message": "Source is not a regular file: )" +
                            pipe.string() + R"("})") +
                      event(R"({"type": "start", "id": "movie-2", "label": "Zero"})") +
                      event(R"({"type": "error", "id": "movie-2", )"
                            R"("message": "Source is not a regular file: /dev/zero"})") +
                      event(R"({"type": "start", "id": "movie-3", "label": "Real"})") +
                      event(R"({"type": "done", "id": "movie-3"})") + event(R"({"type": "complete"})"));
    }
    // Each batch had a folder of its own, so every one of them must hold the real file and nothing
    // under the two refused names.
    for (int i = 0; i < 6; ++i) {
        const fs::path to = drive / std::to_string(i);
        EXPECT_FALSE(fs::exists(to / "pipe.mkv"));
        EXPECT_FALSE(fs::exists(to / "zero.mkv"));
        EXPECT_EQ(read_file(to / "real.mkv"), "abc");
    }
#endif
}

// The system reads a path only up to a NUL: such a path is refused before anything runs.
TEST_F(QueueStreamTest, APathHoldingNulIsRefusedNotCutShort) {
    write_file(local / "a.mkv", "abc");
    const std::string cut = (local / "a.mkv").string();
    // The id is checked like the path fields, although it names no file.
    for (const char* field : {"id", "src_path", "dest_dir", "relative_path"}) {
        bj::object copy = item("movie-1", "A", cut, drive, "a.mkv");
        // The length 5 is needed: without it the literal would end at its leading NUL and add
        // nothing. For src_path the result is "a.mkv", NUL, ".mkv", which the system would read as
        // the existing a.mkv; a path cut short would thus copy without any error.
        copy[field] = std::string(copy[field].as_string()) + std::string("\0.mkv", 5);
        const auto received =
            http_post(server.port(), "/api/queue/start", bj::serialize(bj::object{{"items", bj::array{copy}}}));
        EXPECT_EQ(received.result_int(), 422) << field;
        // The answer locates the fault: "body", "items", the item's index 0, then the field's
        // name.
        const auto detail = bj::parse(received.body()).at("detail").at(0);
        EXPECT_EQ(detail.at("loc"), bj::value(bj::array{"body", "items", 0, field})) << field;
        EXPECT_EQ(detail.at("type").as_string(), "value_error") << field;
    }
    // The prefixes are part of the paths that get built, so they fall under the same rule. The 4
    // counts "/", "x", the NUL and "y".
    bj::object prefixed{{"items", bj::array{item("movie-1", "A", cut, drive, "a.mkv")}},
                        {"radarr_local_prefix", std::string("/x\0y", 4)}};
    EXPECT_EQ(http_post(server.port(), "/api/queue/start", bj::serialize(prefixed)).result_int(), 422);
    EXPECT_FALSE(fs::exists(drive));
}

// The stop takes a declared "when" and is answered only while a batch runs; with none, nothing is
// being written.
TEST_F(QueueStreamTest, StopTakesADeclaredWhenAndNeedsARunningBatch) {
    // In turn: no "when", an unknown word, a number, and a body that is no object. No batch runs
    // here, yet the answer is 422 and not 409, so the body is judged before the queue's state.
    for (const char* body : {R"({})", R"({"when": "later"})", R"({"when": 1})", R"([])"}) {
        const auto answer = http_post(server.port(), "/api/queue/stop", body);
        EXPECT_EQ(answer.result_int(), 422) << body;
    }
    const auto idle = http_post(server.port(), "/api/queue/stop", R"({"when": "after_current"})");
    EXPECT_EQ(idle.result_int(), 409);
    EXPECT_EQ(idle.body(), R"({"detail":"No copy is running"})");
    EXPECT_EQ(http_get(server.port(), "/api/queue/activity").body(), R"({"copying":[]})");
}

// A link among the destination's folders fails its item; a link at the file's own name is replaced
// by the copy; nothing reaches the files the links point to, and the batch goes on.
TEST_F(QueueStreamTest, LinksOnTheDriveAreNeverWrittenThrough) {
    // Three links, three ways out of the drive: a linked folder on the way to the file, a link to
    // an existing file, and a link whose target does not exist.
    SKIP_ON_WINDOWS("symbolic links, which mingw's library does not make");
    const fs::path outside = dir.path() / "outside";
    write_file(outside / "victim.mkv", "victim");
    write_file(local / "a.mkv", "new content");
    fs::create_directories(drive);
    fs::create_directory_symlink(outside, drive / "Show");
    fs::create_symlink(outside / "victim.mkv", drive / "linked.mkv");
    // Opening such a link with a plain create would make the missing target, outside the drive;
    // the check for created.mkv below looks for exactly that.
    fs::create_symlink(outside / "created.mkv", drive / "dangling.mkv");
    const std::string src = (local / "a.mkv").string();
    // skip_existing keeps its default here, yet ep-2 and ep-3 are copied: a link at the file's
    // name does not count as an existing file, even when its target is there.
    const auto received = run({{"items", bj::array{item("ep-1", "E1", src, drive, "Show/Season 1/e1.mkv"),
                                                   item("ep-2", "E2", src, drive, "linked.mkv"),
                                                   item("ep-3", "E3", src, drive, "dangling.mkv")}}});
    // The message names the link itself, "Show", not the file asked for. serialize adds the
    // quotes, so the expected event below puts none around it.
    const std::string link =
        bj::serialize(bj::string("The destination path holds a link: " + (drive / "Show").string()));
    EXPECT_EQ(received.body, event(R"({"type": "start", "id": "ep-1", "label": "E1"})") +
                                 event(R"({"type": "error", "id": "ep-1", "message": )" + link + "}") +
                                 event(R"({"type": "start", "id": "ep-2", "label": "E2"})") +
                                 event(R"({"type": "progress", "id": "ep-2", "percent": 100})") +
                                 event(R"({"type": "done", "id": "ep-2"})") +
                                 event(R"({"type": "start", "id": "ep-3", "label": "E3"})") +
                                 event(R"({"type": "progress", "id": "ep-3", "percent": 100})") +
                                 event(R"({"type": "done", "id": "ep-3"})") + event(R"({"type": "complete"})"));
    EXPECT_EQ(read_file(outside / "victim.mkv"), "victim");
    EXPECT_FALSE(fs::exists(outside / "created.mkv"));
    // Making the item's folders would have followed the link and left "Season 1" here, even if the
    // copy had failed afterwards.
    EXPECT_FALSE(fs::exists(outside / "Season 1"));
    for (const char* name : {"linked.mkv", "dangling.mkv"}) {
        // symlink_status looks at the name itself. is_regular_file on the bare path would follow a
        // link and pass for one that leads to a regular file.
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(drive / name))) << name;
        EXPECT_EQ(read_file(drive / name), "new content") << name;
    }
}
