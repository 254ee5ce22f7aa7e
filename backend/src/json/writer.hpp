// Serialises JSON values in the exact text forms that peers and stored files rely on.
#pragma once
#include <boost/json/value.hpp>
#include <string>

namespace wayfold::json {

struct WriteStyle {
    int indent = 0;                 // spaces per level; 0 writes everything on one line
    const char* item_separator = ",";
    const char* key_separator = ":";
    bool ascii_only = false;        // escape every non-ASCII character as \uXXXX
};

// One line, no blanks, UTF-8 as is: the API's answers.
inline constexpr WriteStyle compact_style{};
// One line, ", " and ": ", ASCII only: the copy queue's events.
inline constexpr WriteStyle event_style{0, ", ", ": ", true};
// Two-space indent, ASCII only: config.json.
inline constexpr WriteStyle file_style{2, ",", ": ", true};

std::string write(const boost::json::value& value, const WriteStyle& style = compact_style);

}  // namespace wayfold::json
