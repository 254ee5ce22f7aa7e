/*
 * Turns the settings file into an AppConfig and back. Loading goes from bytes to JSON to record,
 * and unreadable, malformed or mistyped content surfaces as a std::runtime_error naming the file.
 * Saving encodes the record and hands its text to an atomic replace. The clean-up finds leftovers
 * purely by name, so its prefix must match the one temporary files are given.
 */
#include "core/config.hpp"

#include "core/json/records.hpp"
#include "core/json/writer.hpp"
#include "core/platform/files.hpp"
#include "core/platform/paths.hpp"

#include <boost/json.hpp>

#include <fstream>
#include <iterator>
#include <stdexcept>

namespace wayfold {

namespace fs = std::filesystem;

AppConfig load_config(const fs::path& path) {
    std::error_code ec;
    if (!fs::exists(path, ec)) return AppConfig{};
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("Cannot read " + platform::utf8_text(path));
    const std::string text{std::istreambuf_iterator<char>(in), {}};
    return config_from_text(text, platform::utf8_text(path));
}

AppConfig config_from_text(std::string_view text, const std::string& where) {
    boost::system::error_code parse_ec;
    const boost::json::value value = boost::json::parse(text, parse_ec);
    if (parse_ec) throw std::runtime_error("Invalid JSON in " + where + ": " + parse_ec.message());
    try {
        return json::decode<AppConfig>(value, "config");
    } catch (const json::ValidationError& error) {
        // Only the list under "detail" is quoted; an entry's loc reads like
        // ["config","plex","port"].
        throw std::runtime_error("Invalid settings in " + where + ": " + json::write(error.to_json().at("detail")));
    }
}

std::size_t remove_unfinished_saves(const fs::path& path) {
    // A bare "config.json" has an empty parent, which cannot be iterated, so the current folder
    // stands in.
    const fs::path folder = path.has_parent_path() ? path.parent_path() : fs::path(".");
    const std::string prefix = platform::utf8_text(path.filename()) + ".tmp-";
    std::size_t removed = 0;
    std::error_code ec;
    // A folder that cannot be opened or read further ends the loop without throwing, and the count
    // so far is returned.
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        if (!platform::utf8_text(it->path().filename()).starts_with(prefix)) continue;
        std::error_code ignored;
        // A file that cannot be removed is passed over and not counted.
        if (fs::remove(it->path(), ignored)) ++removed;
    }
    return removed;
}

std::string config_text(const AppConfig& config) { return json::write(json::encode(config), json::file_style); }

void save_config(const fs::path& path, const AppConfig& config) {
    if (path.has_parent_path()) fs::create_directories(path.parent_path());
    platform::replace_file_atomically(path, config_text(config));
}

}  // namespace wayfold
