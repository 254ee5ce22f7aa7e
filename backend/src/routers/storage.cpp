#include "routers/routers.hpp"

namespace wayfold::routers {

void register_storage(http::RouteGroup, const AppContext&) {}

}  // namespace wayfold::routers
