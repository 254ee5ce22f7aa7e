// The base URL of a client and how request paths and query parameters are joined to it.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace wayfold::net {

// Query parameters in the order they are sent; names and values are plain text.
using Query = std::vector<std::pair<std::string, std::string>>;

// "name=value" pairs joined by "&", every byte outside the unreserved set percent-encoded, so
// "viewCount>>" goes out as "viewCount%3E%3E".
std::string encode_query(const Query& query);

// "http://<host>:<port><base_path>" for a server named by its settings. Throws InvalidUrlError
// naming the field when a value could carry the request (and its key) to another server, port or
// path: a host that is more than a bare name or address (a port, user information, a path, spaces
// or line breaks), a port outside 1 to 65535, a base path that does not begin with "/" or holds a
// query, a fragment or characters a URL cannot hold. An empty host passes: it names no server.
// With `https`, "https://...".
std::string server_url(std::string_view host, std::int64_t port, std::string_view base_path = {}, bool https = false);

class BaseUrl {
public:
    // Throws InvalidUrlError unless `text` is an absolute http or https URL with a valid port.
    explicit BaseUrl(std::string_view text);

    // The request target for `path`: a "/" is added to the base path when it has none, and `path`
    // follows without its leading "/". `path` may already carry a query; `query` is appended.
    std::string target(std::string_view path, const Query& query = {}) const;

    // The address of a target, without any user information, for messages and the log.
    std::string address(std::string_view target) const;

    const std::string& host() const { return host_; }  // empty when the URL names none
    std::uint16_t port() const { return port_; }
    bool https() const { return https_; }
    const std::string& host_header() const { return host_header_; }
    const std::string& authority() const { return authority_; }  // host and port, for messages
    const std::string& text() const { return text_; }

private:
    std::string text_;
    std::string host_;         // decoded, IPv6 without brackets
    std::string host_header_;  // host and port as the Host header carries them
    std::string authority_;    // "host:port"
    std::string origin_;       // "http://host:port", for addresses
    std::string path_;         // encoded, always ending in "/"
    std::uint16_t port_ = 80;
    bool https_ = false;
};

}  // namespace wayfold::net
