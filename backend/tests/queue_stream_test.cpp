// POST /api/queue/start over a real socket against real files: the event stream byte for byte,
// the log lines, a client that leaves mid-batch and an operation that fails.
#include "log_capture.hpp"
#include "posix_only.hpp"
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

constexpr std::size_t MiB = 1048576;

bj::object item(std::string id, std::string label, std::string src, const fs::path& dest_dir, std::string relative) {
    return {{"id", std::move(id)},
            {"label", std::move(label)},
            {"src_path", std::move(src)},
            {"dest_dir", dest_dir.string()},
            {"relative_path", std::move(relative)}};
}

std::string event(const std::string& json) { return "data: " + json + "\n\n"; }

// A raw client for the stream: reads as much as it is told, can stop sending, and parses what
// arrived, including a stream that broke off before its last chunk.
class StreamClient {
public:
    StreamClient(unsigned short port, const std::string& body) : socket_(io_) {
        socket_.connect({asio::ip::make_address("127.0.0.1"), port});
        const std::string request =
            "POST /api/queue/start HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) +
            "\r\nContent-Type: application/json\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
        asio::write(socket_, asio::buffer(request));
    }
    bool read_until(std::string_view text) {
        while (raw_.find(text) == std::string::npos)
            if (!read_some()) return false;
        return true;
    }
    void read_to_end() {
        while (read_some()) {
        }
    }
    void stop_sending() { socket_.shutdown(asio::ip::tcp::socket::shutdown_send); }

    struct Received {
        unsigned status = 0;
        std::string content_type;
        std::string body;
        bool complete = false;  // the final chunk arrived
    };
    Received parse() const {
        bhttp::response_parser<bhttp::string_body> parser;
        parser.eager(true);
        boost::system::error_code ec;
        asio::const_buffer rest(raw_.data(), raw_.size());
        while (rest.size() > 0 && !parser.is_done()) {
            const std::size_t used = parser.put(rest, ec);
            rest += used;
            if (ec || used == 0) break;
        }
        const auto& message = parser.get();
        return {message.result_int(), std::string(message[bhttp::field::content_type]), message.body(),
                parser.is_done()};
    }

private:
    bool read_some() {
        char buffer[65536];
        boost::system::error_code ec;
        const std::size_t n = socket_.read_some(asio::buffer(buffer), ec);
        raw_.append(buffer, n);
        return !ec;
    }

    asio::io_context io_;
    asio::ip::tcp::socket socket_;
    std::string raw_;
};

class QueueStreamTest : public ::testing::Test {
protected:
    StreamClient::Received run(const bj::object& body) {
        StreamClient client(server.port(), bj::serialize(body));
        client.read_to_end();
        return client.parse();
    }

    TempDir dir;
    fs::path local = dir.path() / "local";
    fs::path drive = dir.path() / "drive";
    LogCapture log{"queue"};  // outlives the server
    TestServer server{wayfold::AppContext{dir.path() / "config.json", {}, {}}};
};

TEST_F(QueueStreamTest, BatchOfMoviesAndEpisodesStreamsExactEvents) {
    SKIP_ON_WINDOWS("/dev/full as a destination; blackbox.py streams a copy on Windows");
    std::string movie(3 * MiB, '\0');
    for (std::size_t i = 0; i < movie.size(); ++i) movie[i] = static_cast<char>(i % 251);
    write_file(local / "movies" / "Amélie (2001)" / "Amélie.mkv", movie);
    write_file(local / "tv" / "Show" / "Season 1" / "e1.mkv", std::string(1000, 'a'));
    write_file(drive / "TV" / "Show" / "Season 1" / "e1.mkv", std::string(1000, 'b'));
    write_file(local / "tv" / "Show" / "Season 1" / "e2.mkv", std::string(MiB + 1, 'c'));
    write_file(local / "tv" / "Show" / "Season 1" / "e3.mkv", "");
    const std::string missing = (local / "movies" / "Gone (1999)" / "Gone.mkv").string();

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
        event(R"({"type": "error", "id": "ep-12", "message": "No space left on device (os error 28): /dev/full"})") +
        event(R"({"type": "start", "id": "ep-11", "label": "Show \u2013 S01E03"})") +
        event(R"({"type": "done", "id": "ep-11"})") + event(R"({"type": "complete"})");
    EXPECT_EQ(received.body, expected);

    EXPECT_TRUE(read_file(drive / "Movies" / "Amélie (2001)" / "Amélie.mkv") == movie);
    EXPECT_EQ(read_file(drive / "TV" / "Show" / "Season 1" / "e1.mkv"), std::string(1000, 'b'));
    EXPECT_TRUE(fs::exists(drive / "TV" / "Show" / "Season 1" / "e3.mkv"));

    const std::string movie_src = (local / "movies" / "Amélie (2001)" / "Amélie.mkv").string();
    const std::string e1_src = (local / "tv" / "Show" / "Season 1" / "e1.mkv").string();
    const std::string e2_src = (local / "tv" / "Show" / "Season 1" / "e2.mkv").string();
    const std::string e3_src = (local / "tv" / "Show" / "Season 1" / "e3.mkv").string();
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
        "error|[Show – S01E02] ERROR: No space left on device (os error 28): "
        "/dev/full",
        "info|[Show – S01E03] src_raw='/tv/Show/Season 1/e3.mkv' -> src='" + e3_src + "' -> dest='" +
            (drive / "TV").string() + "/Show/Season 1/e3.mkv'",
        "info|[Show – S01E03] DONE",
    };
    EXPECT_EQ(log.lines(), expected_log);
}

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
    const std::string escaping = quoted.substr(1, quoted.size() - 2);
    const bj::array items{item("movie-1", "A", (local / "a.mkv").string(), drive, "../escaped.mkv"),
                          item("movie-2", "B", (local / "b.mkv").string(), drive, "B/b.mkv")};
    const auto received = run({{"items", items}});
    EXPECT_EQ(received.body,
              event(R"({"type": "start", "id": "movie-1", "label": "A"})") +
                  event(R"({"type": "error", "id": "movie-1", "message": "Destination is outside the destination folder: )" +
                        escaping + R"("})") +
                  event(R"({"type": "start", "id": "movie-2", "label": "B"})") +
                  event(R"({"type": "progress", "id": "movie-2", "percent": 100})") +
                  event(R"({"type": "done", "id": "movie-2"})") + event(R"({"type": "complete"})"));
    EXPECT_FALSE(fs::exists(dir.path() / "escaped.mkv"));
    EXPECT_EQ(read_file(drive / "B" / "b.mkv"), "def");

    const auto check = http_post(server.port(), "/api/queue/check", bj::serialize(bj::object{{"items", items}}));
    EXPECT_EQ(bj::parse(check.body()).at("item_exists").at("movie-1"), false);
}

TEST_F(QueueStreamTest, EmptyBatchCarriesOnlyComplete) {
    const auto received = run({{"items", bj::array{}}});
    EXPECT_TRUE(received.complete);
    EXPECT_EQ(received.body, event(R"({"type": "complete"})"));
    ASSERT_FALSE(log.lines().empty());
    EXPECT_EQ(log.lines().front(), "info|Queue started: 0 items");
}

TEST_F(QueueStreamTest, RefusesABodyThatIsNoBatchAndCopiesNothing) {
    write_file(local / "a.mkv", "abc");
    const bj::object incomplete{
        {"id", "movie-1"}, {"label", "A"}, {"src_path", (local / "a.mkv").string()}, {"dest_dir", drive.string()}};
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
    EXPECT_FALSE(fs::exists(drive));
    EXPECT_TRUE(log.lines().empty());
}

TEST_F(QueueStreamTest, FolderThatCannotBeMadeBreaksTheStreamOff) {
    write_file(local / "a.mkv", "abc");
    write_file(local / "b.mkv", "abc");
    write_file(dir.path() / "not-a-drive", "");
    const auto received =
        run({{"items", bj::array{
                           item("movie-1", "A", (local / "a.mkv").string(), dir.path() / "not-a-drive", "A/a.mkv"),
                           item("movie-2", "B", (local / "b.mkv").string(), drive, "b.mkv"),
                       }}});
    EXPECT_EQ(received.status, 200);
    EXPECT_FALSE(received.complete);
    EXPECT_EQ(received.body, event(R"({"type": "start", "id": "movie-1", "label": "A"})"));
    EXPECT_FALSE(fs::exists(drive));
    const auto lines = log.lines();
    ASSERT_EQ(lines.size(),
              4u);  // the start lines and item A's paths; no outcome, no item B
    EXPECT_TRUE(lines[3].starts_with("info|[A] src_raw="));
}

// The client leaves while a file is under way: that file still arrives whole, nothing more is
// sent or logged, and the next item never starts. The destination is a pipe, so the test decides
// when the copy may go on.
TEST_F(QueueStreamTest, ClientLeavingStopsTheBatchButNotTheFileUnderWay) {
#ifdef _WIN32
    GTEST_SKIP() << "POSIX only: a FIFO as the destination";
#else
    fs::create_directories(local);
    fs::create_directories(drive);
    const std::string first(MiB, '1'), second(MiB, '2');
    write_file(local / "live.mkv", first + second);
    const fs::path pipe = drive / "live.mkv";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    write_file(local / "next.mkv", "abc");
    StreamClient client(
        server.port(),
        bj::serialize(bj::object{{"items",
                                  bj::array{
                                      item("movie-1", "Live", (local / "live.mkv").string(), drive, "live.mkv"),
                                      item("movie-2", "Next", (local / "next.mkv").string(), drive, "next.mkv"),
                                  }},
                                 {"skip_existing", false}}));
    const int reader = ::open(pipe.c_str(), O_RDONLY);  // waits for the copy to open its destination
    ASSERT_GE(reader, 0);
    const auto read_exactly = [reader](std::size_t size) {
        std::string out(size, '\0');
        std::size_t filled = 0;
        while (filled < size) {
            const ssize_t n = ::read(reader, out.data() + filled, size - filled);
            if (n <= 0) break;
            filled += static_cast<std::size_t>(n);
        }
        out.resize(filled);
        return out;
    };
    std::string arrived = read_exactly(MiB);
    ASSERT_TRUE(client.read_until(R"({"type": "progress", "id": "movie-1", "percent": 50})"));

    client.stop_sending();
    // A round trip through the server's loop: by its end the loop has seen the client leave.
    ASSERT_EQ(http_get(server.port(), "/api/health").result_int(), 200);
    // The stream learns it at the copy's next report and carries the copy on unwatched; it ends
    // on its own, closing the pipe.
    for (std::string piece; !(piece = read_exactly(64 * 1024)).empty();) arrived += piece;
    ::close(reader);
    client.read_to_end();  // the server closes once it has noticed
    EXPECT_TRUE(arrived == first + second);

    const auto received = client.parse();
    EXPECT_FALSE(received.complete);
    EXPECT_EQ(received.body, event(R"({"type": "start", "id": "movie-1", "label": "Live"})") +
                                 event(R"({"type": "progress", "id": "movie-1", "percent": 50})"));
    EXPECT_FALSE(fs::exists(drive / "next.mkv"));
    const auto lines = log.lines();
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_TRUE(lines[3].starts_with("info|[Live] src_raw="));
#endif
}

}  // namespace

// A pipe or a device as the source would hold a worker forever or fill the drive: each is an
// error naming it, nothing is written, and neither the batch nor other requests wait on it.
TEST_F(QueueStreamTest, SourcesThatAreNotRegularFilesAreRefused) {
#ifdef _WIN32
    GTEST_SKIP() << "POSIX only: FIFOs and /dev/zero";
#else
    fs::create_directories(local);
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
    std::vector<std::unique_ptr<StreamClient>> clients;
    for (int i = 0; i < 6; ++i) {
        const std::string body = bj::serialize(batch(drive / std::to_string(i)));
        clients.push_back(std::make_unique<StreamClient>(server.port(), body));
    }
    EXPECT_EQ(http_get(server.port(), "/api/health").result_int(), 200);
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
    for (const char* field : {"src_path", "dest_dir", "relative_path"}) {
        bj::object copy = item("movie-1", "A", cut, drive, "a.mkv");
        copy[field] = std::string(copy[field].as_string()) + std::string("\0.mkv", 5);
        const auto received =
            http_post(server.port(), "/api/queue/start", bj::serialize(bj::object{{"items", bj::array{copy}}}));
        EXPECT_EQ(received.result_int(), 422) << field;
        const auto detail = bj::parse(received.body()).at("detail").at(0);
        EXPECT_EQ(detail.at("loc"), bj::value(bj::array{"body", "items", 0, field})) << field;
        EXPECT_EQ(detail.at("type").as_string(), "value_error") << field;
    }
    bj::object prefixed{{"items", bj::array{item("movie-1", "A", cut, drive, "a.mkv")}},
                        {"radarr_local_prefix", std::string("/x\0y", 4)}};
    EXPECT_EQ(http_post(server.port(), "/api/queue/start", bj::serialize(prefixed)).result_int(), 422);
    EXPECT_FALSE(fs::exists(drive));
}
