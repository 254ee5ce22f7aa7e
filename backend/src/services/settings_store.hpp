// The settings of config.json, held once read: a use looks at the file's modification time and
// size and reads it again only when they changed, so that a hand edit is still seen on its next use.
#pragma once
#include "core/config.hpp"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>

namespace wayfold::services {

class SettingsStore {
public:
    // Reads the file now; a file that cannot be read fails each use instead, as a fresh read would.
    explicit SettingsStore(std::filesystem::path path);

    // The record the file holds: defaults when it does not exist; throws std::runtime_error as
    // load_config does. Blocking (a stat, and a read when the file changed).
    std::shared_ptr<const AppConfig> current();

    // Writes `config` with save_config and holds it; throws as save_config does, holding the old
    // record then. Readers meanwhile get the old record or the new, whole.
    std::shared_ptr<const AppConfig> save(const AppConfig& config);

    const std::filesystem::path& path() const { return path_; }

private:
    struct Stamp {
        bool exists = false;
        std::filesystem::file_time_type modified{};
        std::uintmax_t size = 0;
        bool operator==(const Stamp&) const = default;
    };
    struct Held {
        std::shared_ptr<const AppConfig> record;
        Stamp stamp;
        bool settled = false;  // the stamp identifies the text: see settled()
    };

    static Stamp stamp_of(const std::filesystem::path& path);
    static bool settled(const Stamp& stamp);
    std::shared_ptr<const AppConfig> reload();
    void hold(std::shared_ptr<const AppConfig> record, const Stamp& stamp);

    const std::filesystem::path path_;
    std::mutex update_mutex_;  // one read of the file or one save at a time
    std::mutex held_mutex_;    // guards held_, taken only to copy or replace it
    Held held_;
};

}  // namespace wayfold::services
