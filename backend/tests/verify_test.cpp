// Reading a copy back and comparing its hash: a match keeps it, anything else removes it.
#include "services/verify.hpp"

#include "temp_dir.hpp"
#include "test_server.hpp"

#include <boost/asio.hpp>
#include <boost/json.hpp>
#include <gtest/gtest.h>

#include <fstream>
#include <optional>

namespace asio = boost::asio;
namespace bj = boost::json;
namespace fs = std::filesystem;
using wayfold::services::ContentHash;

namespace {

// Tests the content hash, the check of a finished copy against it, and the events a verified copy
// sends. hash_of gives the expected value, and verify runs the verify_copy coroutine to its end so
// that plain tests can call it. The stream test then copies the same file twice through a running
// server, without and with verification, and compares the order of the events.
std::uint64_t hash_of(const std::string& content) {
    ContentHash hash;
    hash.update(content.data(), content.size());
    return hash.digest();
}

// Blocks until the coroutine is done. An empty answer means the copy matched; otherwise it holds
// the message saying why not.
std::optional<std::string> verify(const fs::path& path, std::uint64_t expected) {
    asio::io_context loop;
    asio::thread_pool pool{1};
    std::optional<std::string> fault;
    asio::co_spawn(loop, wayfold::services::verify_copy(pool.get_executor(), path.string(), expected),
                   [&](std::exception_ptr failure, std::optional<std::string> answer) {
                       // Rethrown here, the exception leaves loop.run() and fails the test;
                       // dropped, it would leave fault empty and look like a match.
                       if (failure) std::rethrow_exception(failure);
                       fault = std::move(answer);
                   });
    loop.run();
    pool.join();
    return fault;
}

TEST(ContentHash, PiecesHashAsTheWhole) {
    // The length, 3145745, is no multiple of 1000, so the loop ends with a short piece of 745
    // bytes.
    const std::string content(3 * 1048576 + 17, 'q');
    ContentHash pieces;
    for (std::size_t at = 0; at < content.size(); at += 1000)
        pieces.update(content.data() + at, std::min<std::size_t>(1000, content.size() - at));
    EXPECT_EQ(pieces.digest(), hash_of(content));
    EXPECT_NE(hash_of("a"), hash_of("b"));
    // Hashing zero bytes must leave the same digest as a hash that was never updated.
    EXPECT_EQ(hash_of(""), ContentHash().digest());
}

TEST(VerifyCopy, KeepsAMatchAndRemovesAnythingElse) {
    TempDir dir;
    const fs::path good = dir.path() / "good.mkv";
    const fs::path bad = dir.path() / "bad.mkv";
    const std::string content(2 * 1048576 + 5, 'v');
    std::ofstream(good, std::ios::binary) << content;
    std::ofstream(bad, std::ios::binary) << content;

    EXPECT_EQ(verify(good, hash_of(content)), std::nullopt);
    EXPECT_TRUE(fs::exists(good));

    // The file itself is intact; the expected hash is taken over one more byte, which is enough to
    // make it count as a bad copy and be removed.
    const auto fault = verify(bad, hash_of(content + "x"));
    ASSERT_TRUE(fault.has_value());
    EXPECT_TRUE(fault->starts_with("Verify failed: the copy differs from its source")) << *fault;
    EXPECT_NE(fault->find(bad.string()), std::string::npos);
    EXPECT_FALSE(fs::exists(bad));

    // With no file to read, the answer must carry the system's error and not the message about
    // differing content.
    const auto missing = verify(dir.path() / "gone.mkv", 0);
    ASSERT_TRUE(missing.has_value());
#ifdef _WIN32
    // Only the number is compared on Windows, where the wording of system messages depends on the
    // language. Code 2 means a missing file on both platforms.
    EXPECT_NE(missing->find(" (os error 2): "), std::string::npos) << *missing;
#else
    EXPECT_NE(missing->find("No such file or directory (os error 2)"), std::string::npos) << *missing;
#endif
}

class VerifyStreamTest : public ::testing::Test {
protected:
    TempDir dir;
    TestServer server{context_for(dir.path() / "config.json")};
};

TEST_F(VerifyStreamTest, AVerifiedCopyReportsItsVerifyPhaseBeforeDone) {
    const std::string content(3 * 1048576 + 1, 'c');
    fs::create_directories(dir.path() / "src");
    std::ofstream(dir.path() / "src" / "Heat.mkv", std::ios::binary) << content;
    std::ofstream(dir.path() / "src" / "Heat.en.srt", std::ios::binary) << "subtitle";
    auto body = [&](bool verify) {
        const bj::object item{{"id", "movie-1"},
                              {"label", "Heat"},
                              {"src_path", (dir.path() / "src" / "Heat.mkv").string()},
                              {"dest_dir", (dir.path() / "drive").string()},
                              {"relative_path", "Heat/Heat.mkv"}};
        // skip_existing is off because both runs write to the same destination; otherwise the
        // second would skip the video and never reach the verify phase.
        return bj::serialize(bj::object{
            {"items", bj::array{item}}, {"skip_existing", false}, {"copy_subtitles", true}, {"verify_copies", verify}});
    };
    // Lists the event types in the order sent. Progress events are left out, so the comparison
    // does not depend on how many a copy sends.
    auto types = [](const std::string& stream) {
        std::vector<std::string> found;
        for (std::size_t at = stream.find("data: "); at != std::string::npos; at = stream.find("data: ", at + 1)) {
            // at + 6 steps over "data: ", and the length runs up to the line's end, leaving just
            // the JSON.
            const auto event = bj::parse(stream.substr(at + 6, stream.find('\n', at) - at - 6));
            if (event.at("type") != "progress") found.emplace_back(event.at("type").as_string());
        }
        return found;
    };
    EXPECT_EQ(types(http_post(server.port(), "/api/queue/start", body(false)).body()),
              (std::vector<std::string>{"start", "done", "complete"}));
    const auto stream = http_post(server.port(), "/api/queue/start", body(true)).body();
    // A single verify event is expected although a subtitle is copied too: the phase is announced
    // once for the item.
    EXPECT_EQ(types(stream), (std::vector<std::string>{"start", "verify", "done", "complete"})) << stream;
    EXPECT_NE(stream.find(R"(data: {"type": "verify", "id": "movie-1"})"), std::string::npos);
    std::ifstream copy(dir.path() / "drive" / "Heat" / "Heat.mkv", std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(copy), {}), content);
    EXPECT_TRUE(fs::exists(dir.path() / "drive" / "Heat" / "Heat.en.srt"));
}

}  // namespace
