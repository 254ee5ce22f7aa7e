/*
 * Checks the settings a client sends and rewrites them into the form they are saved in. Each check
 * appends its issue to one shared list instead of stopping, so a single pass reports on all
 * servers and folders. A server goes through its address, then its key, then its certificate
 * fingerprint; the two storage folders follow after the servers. The checks change the record in
 * place: settings_to_save returns the rewritten record, while settings_issues works on a copy and
 * answers the list alone.
 */
#include "services/settings_rules.hpp"

#include "core/text.hpp"
#include "net/fingerprint.hpp"
#include "services/server_address.hpp"
#include "services/storage_folder.hpp"

#include <algorithm>
#include <string_view>

namespace wayfold::services {

namespace bj = boost::json;

namespace {

// Works on a copy, so a caller can extend the same loc for its next field: body, sonarr becomes
// body, sonarr, api_key.
bj::array at(const bj::array& loc, std::string_view field) {
    bj::array out = loc;
    out.emplace_back(field);
    return out;
}

// A key is the client's own secret: it is not sent back in the answer.
void check_key(const std::string& key, bj::array loc, std::vector<json::Issue>& issues) {
    // Counted in bytes: 4096 pass, 4097 do not. A key that is too long is not searched for control
    // characters, so one key adds one issue at most.
    if (key.size() > MAX_KEY_BYTES)
        issues.push_back({"string_too_long", std::move(loc),
                          "String should have at most " + std::to_string(MAX_KEY_BYTES) + " characters", nullptr});
    else if (text::has_control_character(key))
        issues.push_back(
            {"value_error", std::move(loc), "Value error, a key may not hold control characters", nullptr});
}

// A trusted certificate is kept as its fingerprint, written one way whatever was pasted.
void check_fingerprint(std::string& fingerprint, bj::array loc, std::vector<json::Issue>& issues) {
    if (fingerprint.empty()) return;
    if (auto normal = net::normalized_sha256(fingerprint)) {
        fingerprint = std::move(*normal);
        return;
    }
    // Only the first 200 bytes are sent back, which bounds the issue however long the pasted text
    // was.
    issues.push_back({"value_error", std::move(loc),
                      "Value error, a certificate's SHA-256 fingerprint is 64 hex digits (colons may part them)",
                      bj::string(fingerprint.substr(0, 200))});
}

void check_folder(const std::string& folder, std::string_view field, std::vector<json::Issue>& issues) {
    if (folder.empty()) return;  // not set
    if (const auto fault = saved_folder_fault(folder))
        issues.push_back({"value_error", bj::array{"body", "storage", field}, "Value error, the folder " + *fault,
                          bj::string(folder)});
}

std::vector<json::Issue> issues_of(AppConfig& config) {
    std::vector<json::Issue> issues;
    check_server(config.plex, bj::array{"body", "plex"}, issues);
    check_server(config.sonarr, bj::array{"body", "sonarr"}, issues);
    check_server(config.radarr, bj::array{"body", "radarr"}, issues);
    check_folder(config.storage.movies_path, "movies_path", issues);
    check_folder(config.storage.tv_path, "tv_path", issues);
    return issues;
}

}  // namespace

void check_server(ArrConfig& server, const bj::array& loc, std::vector<json::Issue>& issues) {
    // The host and base URL are moved out of the record here, so they must be written back below
    // even when issues were added.
    ServerAddress address =
        checked_address({std::move(server.host), server.port, std::move(server.base_url), server.https}, loc, issues);
    server.host = std::move(address.host);
    server.port = address.port;
    // Relies on checked_address keeping a base_url that was passed in; the Plex overload passes
    // none and so reads none back.
    server.base_url = std::move(*address.base_url);
    server.https = address.https;
    check_key(server.api_key, at(loc, "api_key"), issues);
    check_fingerprint(server.certificate_sha256, at(loc, "certificate_sha256"), issues);
}

void check_server(PlexConfig& server, const bj::array& loc, std::vector<json::Issue>& issues) {
    ServerAddress address =
        checked_address({std::move(server.host), server.port, std::nullopt, server.https}, loc, issues);
    server.host = std::move(address.host);
    server.port = address.port;
    server.https = address.https;
    check_key(server.token, at(loc, "token"), issues);
    check_fingerprint(server.certificate_sha256, at(loc, "certificate_sha256"), issues);
}

AppConfig settings_to_save(AppConfig config) {
    if (auto issues = issues_of(config); !issues.empty()) throw json::ValidationError(std::move(issues));
    return config;
}

std::vector<json::Issue> settings_issues(const AppConfig& config) {
    AppConfig copy = config;
    return issues_of(copy);
}

}  // namespace wayfold::services
