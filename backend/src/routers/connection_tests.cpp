#include "routers/routers.hpp"

namespace wayfold::routers {

void register_connection_tests(http::RouteGroup) {}

}  // namespace wayfold::routers
