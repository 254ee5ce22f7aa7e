#include "services/settings_store.hpp"

#include <chrono>

namespace wayfold::services {

namespace fs = std::filesystem;

namespace {

// Longer than the coarsest modification time a file system keeps (FAT's 2 s).
constexpr auto TIME_GRAIN = std::chrono::seconds(3);

}  // namespace

SettingsStore::SettingsStore(fs::path path) : path_(std::move(path)) {
    try {
        reload();
    } catch (const std::exception&) {
        // Reported by the first use, which reads the file again.
    }
}

SettingsStore::Stamp SettingsStore::stamp_of(const fs::path& path) {
    std::error_code ec;
    const auto status = fs::status(path, ec);
    // load_config reads an unreadable status as no file: the defaults.
    if (ec || !fs::exists(status)) return {};
    Stamp stamp{.exists = true};
    stamp.modified = fs::last_write_time(path, ec);
    if (!ec) stamp.size = fs::file_size(path, ec);
    if (ec) stamp.modified = fs::file_time_type::max();  // never settled: read each time
    return stamp;
}

// Two writes within one tick of the file system's clock can leave the same time and size: a stamp
// names the text only once its time is a grain older than now.
bool SettingsStore::settled(const Stamp& stamp) {
    if (!stamp.exists) return true;
    if (stamp.modified == fs::file_time_type::max()) return false;
    return stamp.modified + TIME_GRAIN < fs::file_time_type::clock::now();
}

std::shared_ptr<const AppConfig> SettingsStore::current() {
    const Stamp stamp = stamp_of(path_);
    {
        std::lock_guard lock(held_mutex_);
        if (held_.record && held_.settled && held_.stamp == stamp) return held_.record;
    }
    return reload();
}

// Stamped before the read: a write during it leaves a newer stamp, read again on the next use.
std::shared_ptr<const AppConfig> SettingsStore::reload() {
    std::lock_guard update(update_mutex_);
    const Stamp stamp = stamp_of(path_);
    {
        std::lock_guard lock(held_mutex_);  // another use may have read it meanwhile
        if (held_.record && held_.settled && held_.stamp == stamp) return held_.record;
    }
    auto record = std::make_shared<const AppConfig>(load_config(path_));
    hold(record, stamp);
    return record;
}

std::shared_ptr<const AppConfig> SettingsStore::save(const AppConfig& config) {
    std::lock_guard update(update_mutex_);
    save_config(path_, config);
    auto record = std::make_shared<const AppConfig>(config);
    hold(record, stamp_of(path_));
    return record;
}

void SettingsStore::hold(std::shared_ptr<const AppConfig> record, const Stamp& stamp) {
    Held held{std::move(record), stamp, settled(stamp)};
    std::lock_guard lock(held_mutex_);
    held_ = std::move(held);
}

}  // namespace wayfold::services
