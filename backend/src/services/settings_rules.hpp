// Values a client may not save or try: folders that could aim a write or a delete anywhere on the
// system disk, and host or key text that no request could carry. A config.json written by hand is
// not held to them when it is read; the folders are checked again where they are used.
#pragma once
#include "core/config.hpp"
#include "core/json/records.hpp"

#include <boost/describe.hpp>
#include <boost/mp11.hpp>

#include <cstddef>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace wayfold::services {

inline constexpr std::size_t MAX_KEY_BYTES = 4096;

// Adds an issue under `loc` when `value` may not be a host (`secret` false) or a key or token.
void check_server_text(const std::string& value, bool secret, json::bj::array loc, std::vector<json::Issue>& issues);

// The same for each `host`, `api_key` and `token` member of a record.
template <class T>
void check_server_fields(const T& record, const json::bj::array& loc, std::vector<json::Issue>& issues) {
    boost::mp11::mp_for_each<json::detail::members_of<T>>([&](auto member) {
        if constexpr (std::is_same_v<std::remove_cvref_t<decltype(record.*member.pointer)>, std::string>) {
            const std::string_view name = member.name;
            if (name != "host" && name != "api_key" && name != "token") return;
            json::bj::array at = loc;
            at.emplace_back(member.name);
            check_server_text(record.*member.pointer, name != "host", std::move(at), issues);
        }
    });
}

// Every issue of the settings as a client sends them, under "body"; empty when they may be saved.
std::vector<json::Issue> settings_issues(const AppConfig& config);

}  // namespace wayfold::services
