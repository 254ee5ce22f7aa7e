// One endpoint group per module, each registered under its prefix.
#pragma once
#include "app/app.hpp"
#include "core/json/writer.hpp"
#include "http/router.hpp"

namespace wayfold::routers {

// A record answered as JSON, written straight from its declaration.
template <class T>
http::Response record_response(const T& record) {
    return http::text_response(200, json::write(record), "application/json");
}

void register_settings(http::RouteGroup group, const AppContext& context);  // /api/settings
// The three connection tests under /api/settings/test, registered by register_settings.
void register_connection_tests(http::RouteGroup group, const AppContext& context);
void register_movies(http::RouteGroup group, const AppContext& context);   // /api/movies
void register_shows(http::RouteGroup group, const AppContext& context);    // /api/shows
void register_plex(http::RouteGroup group, const AppContext& context);     // /api/plex
void register_storage(http::RouteGroup group, const AppContext& context);  // /api/storage
void register_queue(http::RouteGroup group, const AppContext& context);    // /api/queue

}  // namespace wayfold::routers
