// The backend's HTTP application: every endpoint group, the health check and the frontend.
#pragma once
#include "app/frontend_files.hpp"
#include "core/shutdown.hpp"
#include "http/router.hpp"
#include "net/http_client.hpp"
#include "services/convert/ffmpeg_tools.hpp"
#include "services/folder_links.hpp"
#include "services/settings_store.hpp"

#include <boost/asio/any_io_executor.hpp>

#include <memory>
#include <optional>

namespace wayfold {

// What the endpoints share, fixed at start.
struct AppContext {
    // config.json in the executable folder or WAYFOLD_CONFIG_DIR, read and saved through this alone.
    std::shared_ptr<services::SettingsStore> settings;
    std::optional<FrontendFiles> frontend;  // absent: API only, non-API paths answer 404
    boost::asio::any_io_executor worker;    // the pool for blocking work (file I/O)
    // The pool for file copies, apart from `worker` so that copies on a slow drive never hold up the
    // requests that must stay quick; empty: `worker`.
    boost::asio::any_io_executor copies;
    std::shared_ptr<Shutdown> shutdown = std::make_shared<Shutdown>();
    // Whether the storage folders were links when saved: the delete endpoint follows no link that
    // was swapped in for one since.
    std::shared_ptr<services::FolderLinks> folder_links = std::make_shared<services::FolderLinks>();
    // The ffmpeg conversions use, found and tried once for each setting, and the sources it read.
    std::shared_ptr<convert::FfmpegTools> ffmpeg = std::make_shared<convert::FfmpegTools>();
    bool demo = false;  // serving the demo library: the interface says so
    // The time-outs of every exchange with Radarr, Sonarr and Plex; empty: each client's own (30 s
    // and 60 s). Tests shorten them to try a server that stops answering.
    std::optional<net::Timeouts> outside_timeouts;
};

// Registers the groups in their fixed order, then /api/health and /api/about, then (with a frontend) /assets
// and the fallback that answers the single page for every other GET.
http::Router build_router(const AppContext& context);

}  // namespace wayfold
