// A client of an outside server is closed once its caller is done with it.
#pragma once
#include <boost/asio/awaitable.hpp>

#include <type_traits>

namespace wayfold::net {

// Awaits operation() and then client.aclose(). When the operation throws, the failure goes on
// and the client's destructor releases its connections instead.
template <class Client, class Operation>
std::invoke_result_t<Operation> use_then_close(Client& client, Operation operation) {
    auto result = co_await operation();
    co_await client.aclose();
    co_return result;
}

}  // namespace wayfold::net
