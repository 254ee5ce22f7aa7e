/*
 * Builds error text from the category's own message and the number.
 */
#include "platform/errors.hpp"

namespace wayfold::platform {

std::string os_error_text(const std::error_code& ec) {
    return ec.message() + " (os error " + std::to_string(ec.value()) + ")";
}

}  // namespace wayfold::platform
