/*
 * Gives the error category's own message as the description.
 */
#include "os/errors.hpp"

namespace wayfold::os {

std::string error_description(const std::error_code& error) { return error.message(); }

}  // namespace wayfold::os
