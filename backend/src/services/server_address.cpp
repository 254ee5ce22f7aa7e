/*
 * Checks a server address as a user enters it, where the host field may hold a whole pasted URL,
 * and splits that into its parts. checked_address() is the entry: read_host() takes off scheme and
 * path, read_authority() parts host from port, and the *_fault functions say why a piece cannot be
 * used. A fault travels as the end of a sentence in Pasted::fault until checked_address() makes it
 * an issue. Only when no issue was added are the parts written back into the address.
 */
#include "services/server_address.hpp"

#include "core/text.hpp"

#include <boost/asio/ip/address_v4.hpp>
#include <boost/asio/ip/address_v6.hpp>

#include <algorithm>
#include <string_view>

namespace wayfold::services {

namespace bj = boost::json;

namespace {

constexpr std::int64_t MAX_PORT = 65535;
constexpr std::size_t MAX_NAME = 253, MAX_LABEL = 63;  // DNS's own limits

bool is_alnum(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); }
bool is_hex(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// What a URL path may hold as it is: unreserved, sub-delims, ":", "@" and "/".
bool is_path_char(char c) {
    return is_alnum(c) || std::string_view("-._~!$&'()*+,;=:@/").find(c) != std::string_view::npos;
}

std::string in_quotes(std::string_view text) { return "\"" + std::string(text) + "\""; }

std::string_view without_trailing_slashes(std::string_view path) {
    while (path.ends_with('/')) path.remove_suffix(1);
    return path;
}

// Why `path` cannot be a base path, as the end of a sentence; nullopt when it can.
std::optional<std::string> base_path_fault(std::string_view path) {
    // Empty means no base path, which is no fault.
    if (path.empty()) return std::nullopt;
    if (!path.starts_with('/')) return "a base path begins with \"/\", as /radarr does";
    // The request would go to the server that follows: "//evil.test/api" is a whole address.
    if (path.starts_with("//")) return "a base path may not begin with \"//\", which would name another server";
    for (std::size_t i = 0; i < path.size(); ++i) {
        // Steps over a complete escape such as "%20". A "%" without two hex digits after it falls
        // to the next test, which refuses it, since "%" is not among the path characters.
        if (path[i] == '%' && i + 2 < path.size() && is_hex(path[i + 1]) && is_hex(path[i + 2])) {
            i += 2;
        } else if (!is_path_char(path[i])) {
            return "a base path holds only the characters of a URL path; write any other as %XX (a space as %20)";
        }
    }
    return std::nullopt;
}

std::optional<std::string> ipv6_fault(std::string_view address) {
    // Refused before parsing, so that a zone gets its own message.
    if (address.find('%') != std::string_view::npos) return "an IPv6 address with a zone (after \"%\") cannot be used";
    boost::system::error_code ec;
    (void)boost::asio::ip::make_address_v6(std::string(address), ec);
    if (ec) return in_quotes(address) + " is not an IPv6 address";
    return std::nullopt;
}

// A name of letters, digits, "-" and "_" between dots, or an IPv4 address.
std::optional<std::string> host_name_fault(std::string_view host) {
    if (host.empty()) return "the address names no host";
    const std::string not_a_host = in_quotes(host) + " is not a host name or an IP address";
    if (std::ranges::all_of(host, [](char c) { return (c >= '0' && c <= '9') || c == '.'; })) {
        boost::system::error_code ec;
        (void)boost::asio::ip::make_address_v4(std::string(host), ec);
        return ec ? std::optional(in_quotes(host) + " is not an IPv4 address") : std::nullopt;
    }
    if (host.size() > MAX_NAME) return not_a_host;
    // Runs while start equals the size too, so that a trailing dot is seen: in "nas." the second
    // round starts at 4, finds an empty label and refuses the host. For "nas" start becomes 4,
    // past the size of 3, and the loop ends.
    for (std::size_t start = 0; start <= host.size();) {
        const std::size_t dot = std::min(host.find('.', start), host.size());
        const std::string_view label = host.substr(start, dot - start);
        if (label.empty() || label.size() > MAX_LABEL || label.front() == '-' || label.back() == '-' ||
            !std::ranges::all_of(label, [](char c) { return is_alnum(c) || c == '-' || c == '_'; }))
            return not_a_host;
        start = dot + 1;
    }
    return std::nullopt;
}

// The host field read as "[http://]host[:port][/path]"; a fault is the end of a sentence.
struct Pasted {
    std::string host;  // an IPv6 address in brackets
    std::optional<std::int64_t> port;
    std::string path;           // without trailing "/"; empty for none
    std::optional<bool> https;  // the scheme pasted, when one was
    // When set, the other members mean nothing, though read_host() may still fill path and https.
    std::optional<std::string> fault;
};

Pasted failed(std::string fault) { return {.fault = std::move(fault)}; }

// Bare IPv6 text cannot carry a port: "::1:7878" is itself an address.
bool is_bare_ipv6(std::string_view text) {
    // "nas:7878" has one colon and is left to read_authority(); a bracket or a slash marks text
    // that has a form of its own.
    return std::ranges::count(text, ':') >= 2 && text.find_first_of("[/") == std::string_view::npos;
}

Pasted read_port(Pasted pasted, std::string_view text) {
    std::int64_t port = 0;
    // Five digits at most keep the sum at 99999 or less, so it cannot overflow before the range
    // test. An empty text, as in "nas:", is refused too.
    const bool digits =
        !text.empty() && text.size() <= 5 && std::ranges::all_of(text, [](char c) { return c >= '0' && c <= '9'; });
    if (digits)
        for (const char c : text) port = port * 10 + (c - '0');
    if (!digits || port < 1 || port > MAX_PORT)
        return failed("the port in the address, " + in_quotes(text) + ", is not a number from 1 to 65535");
    pasted.port = port;
    return pasted;
}

// "host[:port]" or "[v6][:port]".
Pasted read_authority(std::string_view authority) {
    // Looked for before the split at ":", since "user:word@nas" would otherwise have "word@nas"
    // quoted as its port.
    if (authority.find('@') != std::string_view::npos)
        return failed("user information (before \"@\") cannot be used: give the host alone");
    Pasted pasted;
    std::optional<std::string_view> port;
    if (authority.starts_with('[')) {
        const std::size_t close = authority.find(']');
        if (close == std::string_view::npos) return failed("an IPv6 address needs its closing \"]\"");
        // For "[::1]:7878" close is 4: "::1" is checked without its brackets, the host keeps them,
        // and the port text is "7878".
        if (auto fault = ipv6_fault(authority.substr(1, close - 1))) return failed(std::move(*fault));
        const std::string_view after = authority.substr(close + 1);
        if (!after.empty() && !after.starts_with(':'))
            return failed(in_quotes(authority) + " is not a host name or an IP address");
        if (!after.empty()) port = after.substr(1);
        pasted.host = authority.substr(0, close + 1);
    } else {
        const std::size_t colon = authority.find(':');
        // Without a colon the count is npos, which takes the whole text.
        pasted.host = authority.substr(0, colon);
        if (colon != std::string_view::npos) port = authority.substr(colon + 1);
        if (auto fault = host_name_fault(pasted.host)) return failed(std::move(*fault));
    }
    return port ? read_port(std::move(pasted), *port) : pasted;
}

Pasted read_host(std::string_view text) {
    // The cast matters where char is signed: a byte from 0x80 up would be negative, and be
    // reported here as a space instead of as a non-ASCII letter below.
    if (std::ranges::any_of(text, [](char c) { return static_cast<unsigned char>(c) <= 0x20 || c == 0x7f; }))
        return failed("a host may not hold spaces or control characters");
    if (std::ranges::any_of(text, [](char c) { return static_cast<unsigned char>(c) >= 0x80; }))
        return failed(
            "a host holds only ASCII letters, digits, \"-\" and \".\": write an international name "
            "in its xn-- form");
    if (is_bare_ipv6(text)) {
        if (auto fault = ipv6_fault(text)) return failed(*fault + " (a port follows the brackets: [::1]:7878)");
        // Bracketed, because a port is later joined on with ":".
        return {.host = "[" + std::string(text) + "]"};
    }
    std::string_view rest = text;
    std::optional<bool> https;
    if (const std::size_t scheme_end = text.find("://"); scheme_end != std::string_view::npos) {
        const std::string scheme = text::ascii_lower(std::string(text.substr(0, scheme_end)));
        if (scheme != "http" && scheme != "https")
            return failed("only an http or https address can be used, not " + in_quotes(scheme + "://"));
        rest.remove_prefix(scheme_end + 3);
        https = scheme == "https";
    }
    // "nas:7878/radarr/" is cut at 8: "nas:7878" goes to read_authority() and "/radarr/" becomes
    // the path "/radarr". A lone "/" leaves an empty path.
    const std::size_t tail_at = std::min(rest.find_first_of("/?#"), rest.size());
    const std::string_view tail = rest.substr(tail_at);
    if (tail.find_first_of("?#") != std::string_view::npos)
        return failed("an address with a query (\"?\") or a fragment (\"#\") cannot be used: give the host alone");
    Pasted pasted = read_authority(rest.substr(0, tail_at));
    pasted.path = without_trailing_slashes(tail);
    pasted.https = https;
    return pasted;
}

// The host's text as an issue shows it: none when it may carry a password or a key.
bj::value shown_host(const std::string& host) {
    if (host.find_first_of("@?#") != std::string::npos) return nullptr;
    return bj::string(host);
}

}  // namespace

ServerAddress checked_address(ServerAddress address, const bj::array& loc, std::vector<json::Issue>& issues) {
    // The list may already hold issues from elsewhere, so success is judged by its growth, not by
    // its being empty.
    const std::size_t before = issues.size();
    const auto add = [&](std::string_view field, const std::string& why, bj::value input) {
        bj::array at = loc;
        at.emplace_back(field);
        issues.push_back({"value_error", std::move(at), "Value error, " + why, std::move(input)});
    };
    if (address.port < 1 || address.port > MAX_PORT) add("port", "a port is a number from 1 to 65535", address.port);
    if (address.base_url)
        if (auto fault = base_path_fault(*address.base_url)) add("base_url", *fault, bj::string(*address.base_url));
    // An empty host adds no issue here; port and base path have been checked by then.
    if (address.host.empty()) return address;

    Pasted pasted = read_host(address.host);
    if (pasted.fault) {
        // A port in the host never replaces the port field, it can only agree with it: "nas:7879"
        // beside 7878 is an issue.
        add("host", *pasted.fault, shown_host(address.host));
    } else if (pasted.port && *pasted.port != address.port) {
        add("host",
            "the address names port " + std::to_string(*pasted.port) + " and the port field " +
                std::to_string(address.port) + ": make them agree, or leave the port out of the address",
            shown_host(address.host));
    }
    // Apart from the port's test, so that a differing port and a differing path are both reported
    // at once.
    if (!pasted.fault && !pasted.path.empty()) {
        // An absent base_url means the server takes none, while an empty one can still be filled
        // from the pasted path.
        if (!address.base_url) {
            add("host", "this server takes no base path: leave " + in_quotes(pasted.path) + " out of the address",
                shown_host(address.host));
        } else if (auto fault = base_path_fault(pasted.path)) {
            add("host", "the address's path: " + *fault, shown_host(address.host));
        } else if (!address.base_url->empty() && without_trailing_slashes(*address.base_url) != pasted.path) {
            add("host",
                "the address's path " + in_quotes(pasted.path) + " and the base_url " + in_quotes(*address.base_url) +
                    " differ: make them agree, or leave the path out of the address",
                shown_host(address.host));
        }
    }
    if (issues.size() != before) return address;
    address.host = std::move(pasted.host);
    if (pasted.https) address.https = *pasted.https;  // the scheme pasted sets the switch
    // base_url holds a value here: a path without one added an issue, and the function has
    // returned above.
    if (!pasted.path.empty() && address.base_url->empty()) *address.base_url = std::move(pasted.path);
    return address;
}

}  // namespace wayfold::services
