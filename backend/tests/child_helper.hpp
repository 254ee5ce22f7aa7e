// What the child-process tests and their helper program share.
#pragma once
#include <string>
#include <string_view>

// Each byte as two lowercase hex digits: arguments compared byte for byte, whatever they hold.
inline std::string hex(std::string_view text) {
    static const char digits[] = "0123456789abcdef";
    std::string result;
    for (const unsigned char c : text) {
        result += digits[c >> 4];
        result += digits[c & 15];
    }
    return result;
}
