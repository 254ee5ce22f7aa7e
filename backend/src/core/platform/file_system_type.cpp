/*
 * Scans mount table text for the line whose third field is the wanted device and returns the word
 * after its "-".
 */
#include "core/platform/file_system_type.hpp"

#include <sstream>

namespace wayfold::platform {

std::optional<std::string> mount_type_of_device(std::string_view mountinfo, unsigned major, unsigned minor) {
    const std::string device = std::to_string(major) + ":" + std::to_string(minor);
    std::istringstream lines{std::string(mountinfo)};
    // "36 35 98:0 /mnt1 /mnt2 rw,noatime master:1 - ext3 /dev/root rw,errors=continue"
    for (std::string line; std::getline(lines, line);) {
        std::istringstream fields(line);
        std::string id, parent, dev;
        if (!(fields >> id >> parent >> dev) || dev != device) continue;
        // The number of fields before "-" varies, so the type has no fixed position: for 98:0 the
        // sample skips master:1 and yields ext3.
        for (std::string field; fields >> field;) {
            if (field != "-") continue;
            if (std::string type; fields >> type) return type;
        }
    }
    return std::nullopt;
}

}  // namespace wayfold::platform
