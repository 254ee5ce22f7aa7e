#include "routers/routers.hpp"

namespace wayfold::routers {

void register_shows(http::RouteGroup, const AppContext&) {}

}  // namespace wayfold::routers
