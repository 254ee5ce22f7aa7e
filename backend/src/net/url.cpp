/*
 * Builds, checks and takes apart the addresses of servers. server_url puts an address together
 * from separate settings, checking each one before it is joined to the rest. BaseUrl parses a
 * finished address once, in its constructor, and keeps the pieces ready; target() then joins a
 * request path and query to the base path, and address() puts the origin back in front of a
 * target.
 */
#include "net/url.hpp"

#include "net/errors.hpp"

#include <boost/url/authority_view.hpp>
#include <boost/url/encode.hpp>
#include <boost/url/parse.hpp>
#include <boost/url/rfc/unreserved_chars.hpp>
#include <boost/url/url_view.hpp>

#include <charconv>

namespace wayfold::net {

namespace urls = boost::urls;

std::string encode_query(const Query& query) {
    std::string out;
    for (const auto& [name, value] : query) {
        // Each pair adds at least its "=", so `out` is empty only before the first pair.
        if (!out.empty()) out += '&';
        out += urls::encode(name, urls::unreserved_chars);
        out += '=';
        out += urls::encode(value, urls::unreserved_chars);
    }
    return out;
}

namespace {

std::string quoted(std::string_view value) { return "'" + std::string(value) + "'"; }

// Parses the text as a whole authority and accepts it only if the host is all there is: "nas" and
// "[::1]" pass, "nas:8080" and "me@nas" do not.
bool is_bare_host(std::string_view host) {
    if (host.empty()) return true;
    const auto authority = urls::parse_authority(host);
    return authority && !authority->has_userinfo() && !authority->has_port() && authority->buffer() == host &&
           authority->encoded_host().size() == host.size();
}

bool is_base_path(std::string_view path) {
    if (path.empty()) return true;
    if (!path.starts_with('/')) return false;
    const auto parsed = urls::parse_relative_ref(path);
    // A path such as "//other/x" begins with "/" but parses as an authority, hence the last test.
    return parsed && !parsed->has_query() && !parsed->has_fragment() && !parsed->has_authority();
}

}  // namespace

std::string server_url(std::string_view host, std::int64_t port, std::string_view base_path, bool https) {
    if (!is_bare_host(host))
        throw InvalidUrlError("Invalid host " + quoted(host) + ": a bare name or address is needed");
    if (port < 1 || port > 65535)
        throw InvalidUrlError("Invalid port " + std::to_string(port) + ": it must lie between 1 and 65535");
    if (!is_base_path(base_path))
        throw InvalidUrlError("Invalid base_url " + quoted(base_path) +
                              ": it must be empty or a path that begins with \"/\"");
    return (https ? "https://" : "http://") + std::string(host) + ":" + std::to_string(port) + std::string(base_path);
}

BaseUrl::BaseUrl(std::string_view text) : text_(text) {
    const auto parsed = urls::parse_absolute_uri(text);
    if (!parsed) throw InvalidUrlError("Invalid URL '" + text_ + "': " + parsed.error().message());
    const urls::url_view url = *parsed;
    https_ = url.scheme_id() == urls::scheme::https;
    if ((url.scheme_id() != urls::scheme::http && !https_) || !url.has_authority())
        throw InvalidUrlError("Invalid URL '" + text_ + "': not an http address");
    if (https_) port_ = 443;
    // After an authority the path must be empty or begin with "/"; the parser lets "7878radarr" pass
    // as port 7878 and path "radarr".
    if (!url.encoded_path().empty() && !url.encoded_path().starts_with('/'))
        throw InvalidUrlError("Invalid URL '" + text_ + "': invalid port");

    const std::string_view port_text = url.port();
    if (!port_text.empty()) {
        unsigned value = 0;
        const auto [end, ec] = std::from_chars(port_text.data(), port_text.data() + port_text.size(), value);
        // The range is checked before the cast below, which would wrap 65536 to 0.
        if (ec != std::errc{} || end != port_text.data() + port_text.size() || value > 65535)
            throw InvalidUrlError("Invalid URL '" + text_ + "': port out of range");
        port_ = static_cast<std::uint16_t>(value);
    }
    host_ = url.host_address();
    // Unlike host_, the encoded host keeps the brackets of an IPv6 address, without which a port
    // could not follow it.
    const std::string host_text(url.encoded_host());
    host_header_ = port_ == (https_ ? 443 : 80) ? host_text : host_text + ":" + std::to_string(port_);
    authority_ = host_text + ":" + std::to_string(port_);
    origin_ = (https_ ? "https://" : "http://") + authority_;
    path_ = std::string(url.encoded_path());
    // target() relies on this slash: "/radarr" becomes "/radarr/", and an empty path "/".
    if (!path_.ends_with('/')) path_ += '/';
}

std::string BaseUrl::target(std::string_view path, const Query& query) const {
    if (path.starts_with('/')) path.remove_prefix(1);
    std::string out = path_;
    out += path;
    if (!query.empty()) {
        // path_ is an encoded path and holds no "?", so one found here came with `path`:
        // "movie?a=1" with b=2 ends in "movie?a=1&b=2".
        out += out.find('?') == std::string::npos ? '?' : '&';
        out += encode_query(query);
    }
    return out;
}

std::string BaseUrl::address(std::string_view target) const { return origin_ + std::string(target); }

}  // namespace wayfold::net
