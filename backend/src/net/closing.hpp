// A client of an outside server is closed once its caller is done with it, whatever happened.
#pragma once
#include <boost/asio/awaitable.hpp>

#include <exception>
#include <optional>
#include <type_traits>
#include <utility>

namespace wayfold::net {

// Awaits operation() and then client.aclose(), also when the operation threw (the failure is
// rethrown after the close). The close cannot sit in a catch block: a coroutine cannot await there.
template <class Client, class Operation>
std::invoke_result_t<Operation> use_then_close(Client& client, Operation operation) {
    using Result = typename std::invoke_result_t<Operation>::value_type;
    std::exception_ptr failure;
    std::optional<Result> result;
    try {
        result.emplace(co_await operation());
    } catch (...) {
        failure = std::current_exception();
    }
    co_await client.aclose();
    if (failure) std::rethrow_exception(failure);
    co_return std::move(*result);
}

}  // namespace wayfold::net
