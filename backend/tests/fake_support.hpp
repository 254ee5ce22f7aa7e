// What the client tests share: an event loop to run coroutines on, and the fake media server
// answering from the recorded data in data/fake.
#pragma once
#include "fake_media_server.hpp"

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/use_future.hpp>
#include <gtest/gtest.h>

#include <exception>
#include <string>

// Declare it before the clients it serves: their connections must be closed before the loop goes.
class Loop {
public:
    template <class T>
    T run(boost::asio::awaitable<T> operation) {
        auto result = boost::asio::co_spawn(io_, std::move(operation), boost::asio::use_future);
        io_.restart();
        io_.run();
        return result.get();
    }

private:
    boost::asio::io_context io_;
};

inline wayfold::fake::FakeOptions fake_options() {
    wayfold::fake::FakeOptions options;
    options.data = WAYFOLD_TEST_DATA "/fake";
    return options;
}

inline constexpr const char* API_KEY = "fake-api-key";
inline constexpr const char* PLEX_TOKEN = "fake-plex-token";

// The text of the E that `operation` throws; a test failure when it throws nothing or another type.
template <class E, class F>
std::string failure_text(F&& operation) {
    try {
        operation();
    } catch (const E& error) {
        return error.what();
    } catch (const std::exception& error) {
        ADD_FAILURE() << "unexpected failure: " << error.what();
        return {};
    }
    ADD_FAILURE() << "no failure";
    return {};
}
