/*
 * Joins the platform's error description with the error's number.
 */
#include "os/errors.hpp"

namespace wayfold::os {

std::string error_text(const std::error_code& error) {
    return error_description(error) + " (os error " + std::to_string(error.value()) + ")";
}

}  // namespace wayfold::os
