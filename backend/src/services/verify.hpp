// Checking a copy against its source: a fast hash (xxHash, XXH3 64 bits) of the bytes written,
// taken while copying, against the same hash of the copy read back from its drive.
#pragma once
#include "core/shutdown.hpp"

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

namespace wayfold::services {

class ContentHash {
public:
    ContentHash();
    ~ContentHash();
    ContentHash(const ContentHash&) = delete;
    ContentHash& operator=(const ContentHash&) = delete;

    void update(const char* data, std::size_t size);
    std::uint64_t digest() const;

private:
    void* state_;
};

// Reads `path` back from its drive and compares its hash with `expected`: the text of the fault, or
// nullopt when the copy matches. Blocking.
std::optional<std::string> verify_file(const std::filesystem::path& path, std::uint64_t expected);

// Reads `dest` back from its drive, on `files`, and compares its hash with `expected`. A copy that
// differs or cannot be read is removed, and the answer is the text of the fault; nullopt when the
// copy matches.
boost::asio::awaitable<std::optional<std::string>> verify_copy(boost::asio::any_io_executor files, std::string dest,
                                                               std::uint64_t expected);

}  // namespace wayfold::services
