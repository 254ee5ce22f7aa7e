#include "routers/routers.hpp"

namespace wayfold::routers {

void register_queue(http::RouteGroup, const AppContext&) {}

}  // namespace wayfold::routers
