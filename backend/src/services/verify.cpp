/*
 * Hashes files and judges a finished copy by the result. ContentHash wraps one streaming xxHash
 * state: bytes go in through any number of updates, and digest gives the value for those so far.
 * verify_file feeds it the copy as read_from_drive delivers it, and verify_copy runs that on the
 * given executor before dealing with a copy that failed.
 */
#include "services/verify.hpp"

#include "core/async.hpp"
#include "core/platform/paths.hpp"
#include "core/platform/read_back.hpp"

#include <filesystem>
#include <new>
#include <stdexcept>
#include <xxhash.h>

namespace wayfold::services {

namespace {

XXH3_state_t* as_state(void* state) { return static_cast<XXH3_state_t*>(state); }

std::string hex(std::uint64_t value) {
    static constexpr char digits[] = "0123456789abcdef";
    // Starts as 16 zeros and fills from the right, four bits a turn, so the text keeps its leading
    // zeros: 0x2f gives 000000000000002f.
    std::string text(16, '0');
    for (int i = 15; i >= 0; --i, value >>= 4) text[static_cast<std::size_t>(i)] = digits[value & 0xF];
    return text;
}

}  // namespace

ContentHash::ContentHash() : state_(XXH3_createState()) {
    if (!state_) throw std::bad_alloc();
    // A new state is not ready for use until it is reset, so this must come before the first
    // update.
    XXH3_64bits_reset(as_state(state_));
}

ContentHash::~ContentHash() { XXH3_freeState(as_state(state_)); }

void ContentHash::update(const char* data, std::size_t size) { XXH3_64bits_update(as_state(state_), data, size); }

std::uint64_t ContentHash::digest() const { return XXH3_64bits_digest(as_state(state_)); }

std::optional<std::string> verify_file(const std::filesystem::path& path, std::uint64_t expected) {
    try {
        ContentHash hash;
        platform::read_from_drive(path, [&](const char* data, std::size_t size) { hash.update(data, size); });
        if (hash.digest() != expected)
            return "Verify failed: the copy differs from its source (xxHash " + hex(hash.digest()) + ", expected " +
                   hex(expected) + ")";
    } catch (const std::exception& error) {
        return std::string("Verify failed: ") + error.what();
    }
    return std::nullopt;
}

boost::asio::awaitable<std::optional<std::string>> verify_copy(boost::asio::any_io_executor files, std::string dest,
                                                               std::uint64_t expected) {
    // The references captured here stay valid because the coroutine keeps its parameters while it
    // awaits.
    co_return co_await run_blocking(files, [&]() -> std::optional<std::string> {
        const auto path = platform::utf8_path(dest);
        auto fault = verify_file(path, expected);
        if (fault) {
            std::error_code ignored;
            std::filesystem::remove(path, ignored);
            *fault += "; removed " + dest;
        }
        return fault;
    });
}

}  // namespace wayfold::services
