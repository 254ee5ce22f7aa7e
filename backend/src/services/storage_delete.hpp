// Videos and subtitles removed from the TV folder of the saved settings, and from nowhere else,
// with the folders below it they leave empty.
#pragma once
#include "core/json/records.hpp"
#include "services/folder_links.hpp"
#include "services/settings_store.hpp"

#include <boost/describe.hpp>

#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace wayfold::services {

// One request may not name more files than a season's worth many times over: the list is held,
// checked and answered whole.
inline constexpr std::size_t MAX_DELETE_NAMES = 10'000;

struct DeleteRequest {
    std::vector<std::string> files;  // below the TV folder, "/" between names
    static constexpr std::array required_fields{std::string_view("files")};
    static constexpr std::array list_limits{json::ListLimit{"files", MAX_DELETE_NAMES}};
};
BOOST_DESCRIBE_STRUCT(DeleteRequest, (), (files))

struct DeleteFailure {
    std::string path;
    std::string message;
    static constexpr std::array required_fields{std::string_view("path"), std::string_view("message")};
};
BOOST_DESCRIBE_STRUCT(DeleteFailure, (), (path, message))

// The names as the request gave them.
struct DeleteResponse {
    std::vector<std::string> deleted;
    std::vector<DeleteFailure> failed;
    static constexpr std::array required_fields{std::string_view("deleted"), std::string_view("failed")};
};
BOOST_DESCRIBE_STRUCT(DeleteResponse, (), (deleted, failed))

// Blocking. BadInput when no TV folder is set, the rules refuse it, or it cannot be opened.
DeleteResponse remove_files(SettingsStore& settings, FolderLinks& folder_links, const DeleteRequest& request);

}  // namespace wayfold::services
