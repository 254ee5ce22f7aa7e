// The persisted settings: AppConfig in config.json beside the executable.
#pragma once
#include <boost/describe.hpp>

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace wayfold {

// Each server is reached over HTTPS when `https` is on (off in files of earlier versions), its
// certificate checked; `certificate_sha256` names one the user chose to trust although it fails
// the check (lowercase hex; empty: none).
struct PlexConfig {
    std::string host;
    std::int64_t port = 32400;
    std::string token;
    bool https = false;
    std::string certificate_sha256;
};
BOOST_DESCRIBE_STRUCT(PlexConfig, (), (host, port, token, https, certificate_sha256))

// A Radarr or Sonarr server; each one's default port is set where AppConfig holds it.
struct ArrConfig {
    std::string host;
    std::int64_t port = 0;
    std::string api_key;
    std::string base_url;
    bool https = false;
    std::string certificate_sha256;
};
BOOST_DESCRIBE_STRUCT(ArrConfig, (), (host, port, api_key, base_url, https, certificate_sha256))

// How a batch is copied: saved with the settings and sent with each batch.
struct CopyOptions {
    bool preserve_structure = true;
    bool skip_existing = true;
    std::string radarr_remote_prefix;
    std::string radarr_local_prefix;
    std::string sonarr_remote_prefix;
    std::string sonarr_local_prefix;
    bool copy_subtitles = false;  // subtitles beside a video travel with it
    bool verify_copies = false;   // each copy read back and compared by hash
};
BOOST_DESCRIBE_STRUCT(CopyOptions, (),
                      (preserve_structure, skip_existing, radarr_remote_prefix, radarr_local_prefix,
                       sonarr_remote_prefix, sonarr_local_prefix, copy_subtitles, verify_copies))

// What a batch writes: each file as it is, or converted on the way to a smaller copy ("fat32":
// the largest of those whose file stays under FAT32's 4 GiB).
enum class Quality { original, _1080p, _720p, _480p, fat32 };
BOOST_DESCRIBE_ENUM(Quality, original, _1080p, _720p, _480p, fat32)

// x264's speed against size: the slower, the smaller at the same quality.
enum class ConvertPreset { veryfast, faster, medium };
BOOST_DESCRIBE_ENUM(ConvertPreset, veryfast, faster, medium)

// The copy options lie among the storage members in the file: all are placed here.
struct StorageConfig : CopyOptions {
    std::string movies_path;
    std::string tv_path;
    bool hide_watched_default = true;
    Quality quality = Quality::original;  // a batch's default
    std::string ffmpeg_path;              // empty: ffmpeg on the PATH
    ConvertPreset convert_preset = ConvertPreset::veryfast;
    bool software_encoder_only = false;
    std::string audio_language;  // the converted copy's track: the first in it, else the default one
};
BOOST_DESCRIBE_STRUCT(StorageConfig, (CopyOptions),
                      (movies_path, tv_path, preserve_structure, skip_existing, hide_watched_default,
                       radarr_remote_prefix, radarr_local_prefix, sonarr_remote_prefix, sonarr_local_prefix,
                       copy_subtitles, verify_copies, quality, ffmpeg_path, convert_preset, software_encoder_only,
                       audio_language))

struct AppConfig {
    PlexConfig plex;
    ArrConfig sonarr{.port = 8989};
    ArrConfig radarr{.port = 7878};
    StorageConfig storage;
};
BOOST_DESCRIBE_STRUCT(AppConfig, (), (plex, sonarr, radarr, storage))

// Reads the file afresh: defaults when it does not exist; throws std::runtime_error (with the
// mismatches) when it is not JSON, not an object, or holds a value of the wrong type.
AppConfig load_config(const std::filesystem::path& path);

// The record of a settings file's text, read as load_config reads it; `where` names the file in
// failures.
AppConfig config_from_text(std::string_view text, const std::string& where);

// Replaces the file atomically (written beside it, flushed, renamed over it), readable by the
// user only; throws std::system_error when the folder or the file cannot be written.
void save_config(const std::filesystem::path& path, const AppConfig& config);

// Removes the files that saves killed half-way left beside `path` ("config.json.tmp-..."); answers
// how many went. Called at start, before any save of this process can be under way.
std::size_t remove_unfinished_saves(const std::filesystem::path& path);

// The exact text of config.json for a record.
std::string config_text(const AppConfig& config);

}  // namespace wayfold
