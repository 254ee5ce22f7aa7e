// A server's address as a person types it into the settings or pastes it from a browser: the host
// field may hold a whole "http://host:port/base" (or "https://..."), which is taken apart into the
// host, port, base_url and https fields when they agree; the scheme pasted sets the https switch. The host that remains
// is a name or an IP address, nothing else; an IPv6 address is kept in brackets ("[::1]"), as a URL writes it, and one
// typed bare is bracketed.
#pragma once
#include "core/json/records.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace wayfold::services {

struct ServerAddress {
    std::string host;
    std::int64_t port = 0;
    std::optional<std::string> base_url;  // nullopt: the server takes none (Plex)
    bool https = false;
};

// `address` with a pasted URL split into its fields. Each value that cannot name a server adds an
// issue under `loc` and the field's name, and the address is then answered as it came. An empty
// host names no server and passes; the port and base_url are checked all the same.
ServerAddress checked_address(ServerAddress address, const json::bj::array& loc, std::vector<json::Issue>& issues);

}  // namespace wayfold::services
