// The answer of a connection test, the same record for every outside server.
#pragma once
#include <boost/describe.hpp>

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace wayfold::services {

struct ConnectionResult {
    bool connected = false;
    std::optional<std::string> error;  // why not, when the test can tell
    static constexpr std::array required_fields{std::string_view("connected")};
};
BOOST_DESCRIBE_STRUCT(ConnectionResult, (), (connected, error))

}  // namespace wayfold::services
