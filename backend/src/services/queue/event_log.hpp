// The events of one batch, numbered from 1, as its listeners follow them: the latest are kept for a
// listener that comes back, and those who wait are woken by the next. Used on the event loop only.
#pragma once
#include <boost/asio/awaitable.hpp>
#include <boost/asio/steady_timer.hpp>

#include <chrono>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <vector>

namespace wayfold::queue {

class EventLog {
public:
    // Progress comes once per MiB: this holds minutes of a fast copy, and a few MiB at most.
    static constexpr std::size_t KEPT = 16384;

    // The log of a batch whose events so far end at `last` (0 for a new one).
    explicit EventLog(std::int64_t last = 0) : first_(last + 1), last_(last) {}

    std::int64_t next_seq() const { return last_ + 1; }
    std::int64_t last_seq() const { return last_; }
    // `text` is the event numbered next_seq(), written with its number.
    void publish(std::string text);
    // The batch has ended: a listener that has read everything stops.
    void close();

    // The kept events after `after`, in order; nullopt when some of them are no longer kept, or
    // when `after` is a number this log never gave.
    std::optional<std::vector<std::string>> after(std::int64_t after) const;
    // Returns once an event after `after` is there, the log is closed, or `most` has passed.
    boost::asio::awaitable<void> wait(std::int64_t after, std::chrono::steady_clock::duration most);

    // Sends the events after `after` with `send` (an awaitable of bool, false once the listener
    // has gone), then each as it comes, until the log closes and all are sent, the listener goes
    // (asked with `gone` at least every few seconds), or it falls behind what is kept.
    template <class Send, class Gone>
    boost::asio::awaitable<void> follow(std::int64_t after, Send send, Gone gone);

private:
    void wake();
    static constexpr auto LOOK_AGAIN = std::chrono::seconds(5);

    std::deque<std::string> kept_;
    std::int64_t first_;  // the number of kept_.front()
    std::int64_t last_;
    bool closed_ = false;
    std::vector<boost::asio::steady_timer*> waiting_;
};

template <class Send, class Gone>
boost::asio::awaitable<void> EventLog::follow(std::int64_t after, Send send, Gone gone) {
    while (true) {
        auto texts = this->after(after);
        if (!texts) co_return;
        for (std::string& text : *texts) {
            if (!co_await send(std::move(text))) co_return;
            ++after;
        }
        if (closed_ && after >= last_) co_return;
        if (texts->empty()) {
            if (gone()) co_return;
            co_await wait(after, LOOK_AGAIN);
        }
    }
}

}  // namespace wayfold::queue
