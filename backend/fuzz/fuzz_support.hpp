// What the fuzz targets share: splitting one input into several texts, and a failure that stops
// the fuzzer with the broken rule named.
#pragma once
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

namespace wayfold::fuzz {

// The input cut at every "\x1f" (unit separator) into exactly `count` texts, missing ones empty.
inline std::vector<std::string> split(const unsigned char* data, std::size_t size, std::size_t count) {
    std::vector<std::string> parts(count);
    std::size_t part = 0;
    for (std::size_t i = 0; i < size; ++i) {
        if (data[i] == 0x1f && part + 1 < count)
            ++part;
        else
            parts[part].push_back(static_cast<char>(data[i]));
    }
    return parts;
}

[[noreturn]] inline void broken(const char* rule) {
    std::fprintf(stderr, "broken: %s\n", rule);
    std::abort();
}

inline void require(bool holds, const char* rule) {
    if (!holds) broken(rule);
}

}  // namespace wayfold::fuzz
