/*
 * Registers no routes: both arguments are ignored and the group stays unchanged.
 */
#include "routers/routers.hpp"

namespace wayfold::routers {

void register_movies(http::RouteGroup, const AppContext&) {}

}  // namespace wayfold::routers
