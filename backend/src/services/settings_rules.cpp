/*
 * Checks settings sent by a client and gathers each refusal as a json::Issue whose location leads
 * to the offending member, so that one answer can report them all.
 */
#include "services/settings_rules.hpp"

#include "services/storage_folder.hpp"

#include <algorithm>

namespace wayfold::services {

namespace bj = boost::json;

namespace {

bool has_control_character(std::string_view text) {
    // The cast keeps UTF-8 bytes from 0x80 up out of the range below 0x20 where char is signed;
    // 0x7f is DEL.
    return std::ranges::any_of(text, [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return byte < 0x20 || byte == 0x7f;
    });
}

void check_folder(const std::string& folder, std::string_view field, std::vector<json::Issue>& issues) {
    if (folder.empty()) return;  // not set
    if (const auto fault = services::storage_folder_fault(folder))
        issues.push_back({"value_error", bj::array{"body", "storage", field}, "Value error, the folder " + *fault,
                          bj::string(folder)});
}

}  // namespace

void check_server_text(const std::string& value, bool secret, bj::array loc, std::vector<json::Issue>& issues) {
    // A key is the client's own secret: it is not sent back in the answer.
    const bj::value input = secret ? bj::value(nullptr) : bj::value(bj::string(value));
    // A value gets at most one issue: a key that is too long is not searched for control
    // characters as well. A key of 4096 bytes passes, 4097 does not; a host has no length limit
    // here.
    if (secret && value.size() > MAX_KEY_BYTES)
        issues.push_back({"string_too_long", std::move(loc),
                          "String should have at most " + std::to_string(MAX_KEY_BYTES) + " characters", input});
    else if (has_control_character(value))
        issues.push_back({"value_error", std::move(loc),
                          secret ? "Value error, a key may not hold control characters"
                                 : "Value error, a host may not hold control characters",
                          input});
}

// No check stops the next, and issues keep this order. check_server_fields appends the member's
// name to the location given, so a refused `host` under "sonarr" is reported at body, sonarr,
// host.
std::vector<json::Issue> settings_issues(const AppConfig& config) {
    std::vector<json::Issue> issues;
    check_server_fields(config.plex, bj::array{"body", "plex"}, issues);
    check_server_fields(config.sonarr, bj::array{"body", "sonarr"}, issues);
    check_server_fields(config.radarr, bj::array{"body", "radarr"}, issues);
    check_folder(config.storage.movies_path, "movies_path", issues);
    check_folder(config.storage.tv_path, "tv_path", issues);
    return issues;
}

}  // namespace wayfold::services
