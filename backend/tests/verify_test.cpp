// Reading a copy back and comparing its hash: a match keeps it, anything else removes it.
#include "services/verify.hpp"
#include "temp_dir.hpp"

#include <boost/asio.hpp>
#include <gtest/gtest.h>

#include <fstream>
#include <optional>

namespace asio = boost::asio;
namespace fs = std::filesystem;
using wayfold::services::ContentHash;

namespace {

std::uint64_t hash_of(const std::string& content) {
    ContentHash hash;
    hash.update(content.data(), content.size());
    return hash.digest();
}

std::optional<std::string> verify(const fs::path& path, std::uint64_t expected) {
    asio::io_context loop;
    asio::thread_pool pool{1};
    std::optional<std::string> fault;
    asio::co_spawn(loop, wayfold::services::verify_copy(pool.get_executor(), path.string(), expected),
                   [&](std::exception_ptr failure, std::optional<std::string> answer) {
                       if (failure) std::rethrow_exception(failure);
                       fault = std::move(answer);
                   });
    loop.run();
    pool.join();
    return fault;
}

TEST(ContentHash, PiecesHashAsTheWhole) {
    const std::string content(3 * 1048576 + 17, 'q');
    ContentHash pieces;
    for (std::size_t at = 0; at < content.size(); at += 1000)
        pieces.update(content.data() + at, std::min<std::size_t>(1000, content.size() - at));
    EXPECT_EQ(pieces.digest(), hash_of(content));
    EXPECT_NE(hash_of("a"), hash_of("b"));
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

    const auto fault = verify(bad, hash_of(content + "x"));
    ASSERT_TRUE(fault.has_value());
    EXPECT_TRUE(fault->starts_with("Verify failed: the copy differs from its source")) << *fault;
    EXPECT_NE(fault->find(bad.string()), std::string::npos);
    EXPECT_FALSE(fs::exists(bad));

    const auto missing = verify(dir.path() / "gone.mkv", 0);
    ASSERT_TRUE(missing.has_value());
    EXPECT_NE(missing->find("No such file or directory (os error 2)"), std::string::npos) << *missing;
}

}  // namespace
