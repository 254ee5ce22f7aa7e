#include "routers/routers.hpp"

namespace wayfold::routers {

void register_plex(http::RouteGroup, const AppContext&) {}

}  // namespace wayfold::routers
