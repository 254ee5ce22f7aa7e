#include "services/copy_service.hpp"

#include "platform/copy_file.hpp"

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/use_awaitable.hpp>

#include <filesystem>
#include <memory>
#include <optional>
#include <type_traits>

namespace wayfold::services {

namespace asio = boost::asio;
namespace fs = std::filesystem;

namespace {

// Runs blocking file work on the pool and resumes on the caller's executor.
template <class F>
asio::awaitable<std::invoke_result_t<F&>> run_on(const asio::any_io_executor& files, F work) {
    using R = std::invoke_result_t<F&>;
    co_return co_await asio::co_spawn(
        files, [work = std::move(work)]() mutable -> asio::awaitable<R> { co_return work(); }, asio::use_awaitable);
}

// Either an outcome reached before any byte moved, or both files open and ready.
struct Prepared {
    std::optional<CopyResult> outcome;
    std::unique_ptr<platform::FileCopy> copy;
    std::int64_t total = 0;
};

Prepared prepare(const std::string& src, const std::string& dest, bool skip_existing) {
    const fs::path from = platform::utf8_path(src);
    const fs::path to = platform::utf8_path(dest);
    const auto source = platform::path_info(from);
    if (!source) return {CopyResult::failed("Source file not found: " + src)};
    if (skip_existing) {
        const auto existing = platform::path_info(to);
        if (existing && existing->size == source->size) return {CopyResult::skip()};
    }
    // Throws past the result: a destination drive that is absent is not one file's failure.
    if (to.has_parent_path()) fs::create_directories(to.parent_path());
    try {
        return {std::nullopt, std::make_unique<platform::FileCopy>(from, to), source->size};
    } catch (const std::exception& error) {
        return {CopyResult::failed(error.what())};
    }
}

}  // namespace

asio::awaitable<CopyResult> copy_file_with_progress(asio::any_io_executor files, std::string src, std::string dest,
                                                    ProgressCallback on_progress, bool skip_existing) {
    Prepared prepared = co_await run_on(files, [&] { return prepare(src, dest, skip_existing); });
    if (prepared.outcome) co_return std::move(*prepared.outcome);

    platform::FileCopy& copy = *prepared.copy;
    std::optional<CopyResult> failure;
    try {
        std::int64_t copied = 0;
        while (const std::size_t n = co_await run_on(files, [&] { return copy.copy_chunk(CHUNK_SIZE); })) {
            copied += static_cast<std::int64_t>(n);
            if (on_progress) co_await on_progress(copied, prepared.total);
        }
        co_await run_on(files, [&] { copy.finish(); });
    } catch (const std::exception& error) {
        failure = CopyResult::failed(error.what());
    }
    if (!failure) co_return CopyResult::copied();
    // Closing may wait on the drive as well.
    co_await run_on(files, [&] { prepared.copy.reset(); });
    co_return std::move(*failure);
}

}  // namespace wayfold::services
