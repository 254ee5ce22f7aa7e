#include "services/queue/event_log.hpp"

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>

#include <algorithm>

namespace wayfold::queue {

namespace asio = boost::asio;

void EventLog::publish(std::string text) {
    kept_.push_back(std::move(text));
    ++last_;
    if (kept_.size() > KEPT) {
        kept_.pop_front();
        ++first_;
    }
    wake();
}

void EventLog::close() {
    closed_ = true;
    wake();
}

std::optional<std::vector<std::string>> EventLog::after(std::int64_t after) const {
    after = std::max<std::int64_t>(after, 0);
    // Past the last: numbers this log never gave (a batch run before a restart).
    if (after > last_) return std::nullopt;
    if (after == last_) return std::vector<std::string>{};
    if (after + 1 < first_) return std::nullopt;
    return std::vector<std::string>(kept_.begin() + (after + 1 - first_), kept_.end());
}

asio::awaitable<void> EventLog::wait(std::int64_t after, std::chrono::steady_clock::duration most) {
    if (closed_ || last_ > after) co_return;
    asio::steady_timer timer(co_await asio::this_coro::executor, most);
    // Listed while it waits, however the wait ends (a coroutine destroyed with its loop included).
    struct Listed {
        std::vector<asio::steady_timer*>& waiting;
        asio::steady_timer* timer;
        ~Listed() { std::erase(waiting, timer); }
    } listed{waiting_, &timer};
    waiting_.push_back(&timer);
    co_await timer.async_wait(asio::as_tuple(asio::use_awaitable));
}

void EventLog::wake() {
    for (asio::steady_timer* timer : waiting_) timer->cancel();
    waiting_.clear();
}

}  // namespace wayfold::queue
