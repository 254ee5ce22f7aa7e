// The backend's log: every record as one line
// "2026-03-01 10:15:42,087 [INFO] main: Starting Wayfold backend", to app.log and stderr.
#pragma once
#include <spdlog/logger.h>

#include <cstddef>
#include <filesystem>
#include <memory>
#include <string>

namespace wayfold {

// The log file grows to this size, then moves aside (app.1.log); LOG_FILES files are kept in all.
inline constexpr std::size_t LOG_FILE_BYTES = 5 * 1024 * 1024;
inline constexpr std::size_t LOG_FILES = 3;

// Opens `log_file` for appending (throws when it cannot) and sends every logger there and to
// standard error. Before this is called, loggers write to standard error alone.
void configure_logging(const std::filesystem::path& log_file);

// The logger of that name, created on first use with the configured outputs.
std::shared_ptr<spdlog::logger> logger(const std::string& name);

}  // namespace wayfold
