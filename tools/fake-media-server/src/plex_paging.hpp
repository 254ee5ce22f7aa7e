// Plex's paging of a library listing: the children of the MediaContainer from a start, at most a
// size of them, with the container's totalSize and offset told as a current Plex tells them.
#pragma once
#include <cstddef>
#include <optional>
#include <string>

namespace wayfold::fake {

// How the fake Plex takes the paging of its section listings (/library/sections/{id}/all).
struct Paging {
    bool honoured = true;   // false: an older server that answers the whole listing whatever is asked
    bool required = false;  // a listing asked for without X-Plex-Container-Size is refused with 400
    std::size_t cap = 0;    // the most items a page holds, whatever is asked (0: as asked)
};

// The page of `document` from item `start`, `size` items at most; none when it has no
// MediaContainer to page.
std::optional<std::string> plex_page(const std::string& document, std::size_t start, std::size_t size);

}  // namespace wayfold::fake
