/*
 * Runs a coroutine nobody awaits and turns the exception that ends it, if there is one, into a
 * single log line.
 */
#include "core/async.hpp"

#include "core/logging.hpp"

#include <exception>

namespace wayfold {

void spawn_detached(const boost::asio::any_io_executor& executor, boost::asio::awaitable<void> operation,
                    std::string what) {
    boost::asio::co_spawn(executor, std::move(operation), [what = std::move(what)](std::exception_ptr failure) {
        if (!failure) return;
        // An exception_ptr gives up its text only when rethrown; the last handler covers types
        // outside std::exception.
        try {
            std::rethrow_exception(failure);
        } catch (const std::exception& error) {
            logger("main")->error("{} failed: {}", what, error.what());
        } catch (...) {
            logger("main")->error("{} failed", what);
        }
    });
}

}  // namespace wayfold
