// The two ways work leaves the coroutine that asks for it: blocking work handed to the worker
// pool, and detached coroutines, whose failures are logged rather than lost.
#pragma once
#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/use_awaitable.hpp>

#include <string>
#include <type_traits>

namespace wayfold {

// Runs `work` on `pool` and resumes on the caller's executor with its result or its failure.
// `work` must be trivially destructible (capture by reference): GCC 12 may destroy such a
// temporary twice when it is passed to a coroutine inside a co_await expression.
template <class F>
requires std::is_trivially_destructible_v<F> boost::asio::awaitable<std::invoke_result_t<F&>> run_blocking(
    const boost::asio::any_io_executor& pool, F work) {
    using R = std::invoke_result_t<F&>;
    co_return co_await boost::asio::co_spawn(
        pool, [work = std::move(work)]() mutable -> boost::asio::awaitable<R> { co_return work(); },
        boost::asio::use_awaitable);
}

// Starts `operation` on `executor` without waiting for it; a failure is logged on `main` as
// "<what> failed: <text>".
void spawn_detached(const boost::asio::any_io_executor& executor, boost::asio::awaitable<void> operation,
                    std::string what);

}  // namespace wayfold
