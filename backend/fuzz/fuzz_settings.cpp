// Text into the settings loader: it either loads a record or refuses with its own failure, and a
// loaded record's file text loads back to the same record. The rules for saving it hold: a storage
// folder that could aim a write or a delete at the whole disk is never accepted.
#include "core/config.hpp"
#include "core/platform/paths.hpp"
#include "fuzz_support.hpp"
#include "services/settings_rules.hpp"

#include <filesystem>
#include <stdexcept>

using namespace wayfold;

namespace {

bool refused_as_settings(const std::runtime_error& error) {
    const std::string_view text = error.what();
    return text.starts_with("Invalid JSON in config.json: ") || text.starts_with("Invalid settings in config.json: ");
}

// Judged apart from the rule's own code, through std::filesystem's reading of the path.
bool plainly_unusable(const std::string& folder) {
    if (folder.find('\0') != std::string::npos) return true;
    const std::filesystem::path path = platform::utf8_path(folder);
    if (!path.is_absolute() || path.relative_path().empty()) return true;
    for (const auto& name : path)
        if (name == "." || name == "..") return true;
    return false;
}

void check_folder_rule(const AppConfig& config) {
    const auto issues = services::settings_issues(config);
    const auto refused = [&](std::string_view field) {
        for (const auto& issue : issues)
            if (issue.loc.size() == 3 && issue.loc[1] == "storage" && issue.loc[2].as_string() == field) return true;
        return false;
    };
    for (const auto& [field, folder] :
         {std::pair<std::string_view, const std::string&>{"movies_path", config.storage.movies_path},
          {"tv_path", config.storage.tv_path}}) {
        if (folder.empty())
            fuzz::require(!refused(field), "an unset folder refused");
        else if (plainly_unusable(folder))
            fuzz::require(refused(field), "an unusable folder accepted");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, std::size_t size) {
    AppConfig config;
    try {
        config = config_from_text(std::string_view(reinterpret_cast<const char*>(data), size), "config.json");
    } catch (const std::runtime_error& error) {
        fuzz::require(refused_as_settings(error), "a refusal that is not the settings loader's own");
        return 0;
    }
    check_folder_rule(config);
    const std::string text = config_text(config);
    fuzz::require(config_text(config_from_text(text, "config.json")) == text,
                  "the file text of a loaded record does not load back to it");
    return 0;
}
