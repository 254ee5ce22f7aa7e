/*
 * Takes the text from the error's own category, unchanged.
 */
#include "platform/errors.hpp"

namespace wayfold::shell::platform {

std::string error_description(std::error_code error) { return error.message(); }

}  // namespace wayfold::shell::platform
