// The backend executable as a process: how it ends on SIGTERM and SIGINT, what it logs of hostile
// values, what it clears at start, and how it copes without file descriptors.
#include <gtest/gtest.h>

#ifdef _WIN32
// Signals, spawning and descriptor limits are POSIX facilities; on Windows the backend's process is
// checked from outside (backend/tests/blackbox.py).
TEST(BackendProcess, PosixOnly) { GTEST_SKIP() << "POSIX signals, posix_spawn and ulimit"; }
#else
#include "backend_process.hpp"
#include "temp_dir.hpp"

#include <boost/asio.hpp>
#include <boost/json.hpp>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <chrono>
#include <csignal>
#include <fstream>
#include <spawn.h>
#include <thread>

namespace fs = std::filesystem;
namespace asio = boost::asio;
using namespace std::chrono_literals;

extern char** environ;

namespace {

std::string read_text(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

void write_source(const fs::path& path, std::size_t mebibytes) {
    std::ofstream out(path, std::ios::binary);
    std::string chunk(1 << 20, '\0');
    for (std::size_t i = 0; i < mebibytes; ++i) {
        chunk[0] = static_cast<char>(i);
        out << chunk;
    }
}

// Sends POST /api/queue/start for one item on `socket`; the events arrive on it.
void start_one_copy(asio::ip::tcp::socket& socket, unsigned short port, const std::string& label,
                    const fs::path& source, const fs::path& drive) {
    const std::string body = boost::json::serialize(
        boost::json::object{{"items", boost::json::array{boost::json::object{{"id", "movie-1"},
                                                                             {"label", label},
                                                                             {"src_path", source.string()},
                                                                             {"dest_dir", drive.string()},
                                                                             {"relative_path", "Film/film.mkv"}}}}});
    socket.connect({asio::ip::make_address("127.0.0.1"), port});
    asio::write(socket, asio::buffer("POST /api/queue/start HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) +
                                     "\r\nContent-Type: application/json\r\nContent-Length: " +
                                     std::to_string(body.size()) + "\r\n\r\n" + body));
}

}  // namespace

// A signal in the middle of a copy: the copy stops, its unfinished copy stays under its part name
// for a resume (nothing under the final name), the log says so and the process exits 0. A
// destination reported done before the signal stays whole.
TEST(BackendProcess, SignalsEndTheProcessGracefullyDuringACopy) {
    TempDir dir;
    const fs::path source = dir.path() / "source.mkv";
    write_source(source, 192);
    for (const int number : {SIGTERM, SIGINT}) {
        const fs::path folder = dir.path() / ("run-" + std::to_string(number));
        fs::create_directories(folder);
        BackendProcess backend(folder);
        const fs::path dest = folder / "drive" / "Film" / "film.mkv";
        asio::io_context io;
        asio::ip::tcp::socket socket(io);
        start_one_copy(socket, backend.port(), "Film", source, folder / "drive");
        std::string stream;
        char buffer[4096];
        boost::system::error_code ec;
        while (stream.find("\"progress\"") == std::string::npos && !ec)
            stream.append(buffer, socket.read_some(asio::buffer(buffer), ec));
        backend.signal(number);
        while (!ec) stream.append(buffer, socket.read_some(asio::buffer(buffer), ec));

        EXPECT_EQ(backend.wait_exit(), 0) << number;
        EXPECT_EQ(stream.find("\"complete\""), std::string::npos) << stream;
        if (stream.find("\"done\"") == std::string::npos) {
            EXPECT_FALSE(fs::exists(dest)) << "an unfinished copy under the final name";
            fs::path part = dest;
            part += ".wayfold-part";
            EXPECT_TRUE(fs::exists(part)) << "the unfinished copy was not kept";
        } else
            EXPECT_EQ(fs::file_size(dest), fs::file_size(source));
        const std::string log = backend.log();
        EXPECT_NE(log.find("[INFO] main: Shutting down (signal " + std::to_string(number) + ")"), std::string::npos)
            << log;
        EXPECT_TRUE(log.ends_with("[INFO] main: Stopped\n")) << log;
    }
}

TEST(BackendProcess, AnIdleBackendEndsAtOnceOnSignal) {
    TempDir dir;
    BackendProcess backend(dir.path());
    backend.signal(SIGTERM);
    EXPECT_EQ(backend.wait_exit(), 0);
    EXPECT_TRUE(backend.log().ends_with("[INFO] main: Stopped\n")) << backend.log();
}

// A value can end its log line no more: control characters are escaped, so a request cannot plant
// a line with a timestamp of its choosing.
TEST(BackendProcess, LoggedValuesCannotForgeLines) {
    TempDir dir;
    BackendProcess backend(dir.path());
    const std::string forged = "2020-01-01 00:00:00,000 [ERROR] main: forged";
    asio::io_context io;
    asio::ip::tcp::socket socket(io);
    start_one_copy(socket, backend.port(), "Film\n" + forged + "\r\n" + forged + "\t\x7f", dir.path() / "gone\n.mkv",
                   dir.path() / "drive");
    boost::system::error_code ec;
    char buffer[4096];
    while (!ec) socket.read_some(asio::buffer(buffer), ec);

    backend.signal(SIGTERM);
    ASSERT_EQ(backend.wait_exit(), 0);
    const std::string log = backend.log();
    EXPECT_EQ(log.find("\n" + forged), std::string::npos) << log;
    EXPECT_EQ(log.find('\r'), std::string::npos) << log;
    EXPECT_EQ(log.find('\x7f'), std::string::npos) << log;
    EXPECT_NE(log.find("[INFO] queue: [Film\\n" + forged + "\\r\\n" + forged + "\\t\\x7f] src_raw="), std::string::npos)
        << log;
    EXPECT_NE(log.find("gone\\n.mkv"), std::string::npos) << log;
}

// However much is logged, app.log moves aside at 5 MiB and three files are kept in all.
TEST(BackendProcess, TheLogRotates) {
    TempDir dir;
    BackendProcess backend(dir.path());
    for (int i = 0; i < 8; ++i) {
        asio::io_context io;
        asio::ip::tcp::socket socket(io);
        start_one_copy(socket, backend.port(), std::string(1 << 20, static_cast<char>('a' + i)),
                       dir.path() / "gone.mkv", dir.path() / "drive");
        boost::system::error_code ec;
        char buffer[4096];
        while (!ec) socket.read_some(asio::buffer(buffer), ec);
    }
    EXPECT_LE(fs::file_size(dir.path() / "app.log"), 5u << 20);
    EXPECT_GT(fs::file_size(dir.path() / "app.1.log"), 4u << 20);
    EXPECT_GT(fs::file_size(dir.path() / "app.2.log"), 4u << 20);
    EXPECT_FALSE(fs::exists(dir.path() / "app.3.log"));
    EXPECT_NE(backend.log().find(std::string(1 << 20, 'h')), std::string::npos) << "the newest lines are in app.log";
}

// The development server's origin is trusted only by a backend started with --dev.
TEST(BackendProcess, OnlyADevelopmentBackendTrustsTheDevelopmentServer) {
    for (const bool dev : {false, true}) {
        TempDir dir;
        BackendProcess backend(dir.path(), 0, dev ? std::vector<std::string>{"--dev"} : std::vector<std::string>{});
        asio::io_context io;
        asio::ip::tcp::socket socket(io);
        socket.connect({asio::ip::make_address("127.0.0.1"), backend.port()});
        asio::write(socket,
                    asio::buffer("OPTIONS /api/settings HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(backend.port()) +
                                 "\r\nOrigin: http://localhost:5173\r\nAccess-Control-Request-Method: POST"
                                 "\r\nConnection: close\r\n\r\n"));
        std::string answer;
        boost::system::error_code ec;
        char buffer[4096];
        while (!ec) answer.append(buffer, socket.read_some(asio::buffer(buffer), ec));
        EXPECT_EQ(answer.find("Access-Control-Allow-Origin: http://localhost:5173") != std::string::npos, dev)
            << answer;
        EXPECT_TRUE(answer.starts_with(dev ? "HTTP/1.1 200" : "HTTP/1.1 403")) << answer;
    }
}

// Files left by saves that were killed half-way go at the next start; the settings stay.
TEST(BackendProcess, StartRemovesWhatKilledSavesLeft) {
    TempDir dir;
    std::ofstream(dir.path() / "config.json") << R"({"radarr": {"host": "nas"}})";
    std::ofstream(dir.path() / "config.json.tmp-4242-0") << R"({"radarr": {"ho)";
    std::ofstream(dir.path() / "config.json.tmp-17-3") << "";
    std::ofstream(dir.path() / "notes.tmp-1") << "kept";
    BackendProcess backend(dir.path());
    EXPECT_FALSE(fs::exists(dir.path() / "config.json.tmp-4242-0"));
    EXPECT_FALSE(fs::exists(dir.path() / "config.json.tmp-17-3"));
    EXPECT_TRUE(fs::exists(dir.path() / "notes.tmp-1"));
    EXPECT_EQ(read_text(dir.path() / "config.json"), R"({"radarr": {"host": "nas"}})");
}

// Far more idle connections than the process may hold files: the oldest idle ones are closed,
// and the health check is still answered.
TEST(BackendProcess, IdleConnectionsBeyondTheFileLimitLeaveTheServerAnswering) {
    TempDir dir;
    BackendProcess backend(dir.path(), 96);
    asio::io_context io;
    const asio::ip::tcp::endpoint endpoint(asio::ip::make_address("127.0.0.1"), backend.port());
    std::vector<std::unique_ptr<asio::ip::tcp::socket> > idle;
    for (int i = 0; i < 200; ++i) {
        idle.push_back(std::make_unique<asio::ip::tcp::socket>(io));
        idle.back()->connect(endpoint);
    }
    for (int round = 0; round < 3; ++round) {
        asio::ip::tcp::socket socket(io);
        socket.connect(endpoint);
        // A bound for a server that never answers, so that the test fails rather than hangs.
        const timeval bound{30, 0};
        ::setsockopt(socket.native_handle(), SOL_SOCKET, SO_RCVTIMEO, &bound, sizeof bound);
        asio::write(socket, asio::buffer("GET /api/health HTTP/1.1\r\nHost: 127.0.0.1:" +
                                         std::to_string(backend.port()) + "\r\nConnection: close\r\n\r\n"));
        std::string answer;
        boost::system::error_code ec;
        char buffer[4096];
        while (!ec) answer.append(buffer, socket.read_some(asio::buffer(buffer), ec));
        EXPECT_TRUE(answer.starts_with("HTTP/1.1 200 OK")) << round << ": " << answer;
    }
    // The first connections were the oldest idle ones: the server has closed them.
    char byte;
    boost::system::error_code ec;
    idle.front()->read_some(asio::buffer(&byte, 1), ec);
    EXPECT_EQ(ec, asio::error::eof);
}

#endif
