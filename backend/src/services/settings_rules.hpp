// Values a client may not save or try: folders that could aim a write or a delete anywhere on the
// system disk or that no copy could use, server addresses that cannot name a server (or would
// carry its key elsewhere), and key text that no request could carry. A config.json written by
// hand or by an earlier version is not held to them when it is read; the folders are checked again
// where they are used.
#pragma once
#include "core/config.hpp"
#include "core/json/records.hpp"

#include <cstddef>
#include <string>
#include <vector>

namespace wayfold::services {

inline constexpr std::size_t MAX_KEY_BYTES = 4096;

// A Radarr, Sonarr or Plex server's fields as a client sends them: a pasted address in the host is
// split into host, port and base_url (see server_address.hpp). Issues go under `loc`; a key or
// token is never sent back in one.
void check_server(ArrConfig& server, const json::bj::array& loc, std::vector<json::Issue>& issues);
void check_server(PlexConfig& server, const json::bj::array& loc, std::vector<json::Issue>& issues);

// The settings as they are saved, pasted addresses split; throws json::ValidationError with every
// issue, under "body", when they may not be.
AppConfig settings_to_save(AppConfig config);

// Every issue of the settings as a client sends them, under "body"; empty when they may be saved.
std::vector<json::Issue> settings_issues(const AppConfig& config);

}  // namespace wayfold::services
