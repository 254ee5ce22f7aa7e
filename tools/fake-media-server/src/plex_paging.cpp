#include "plex_paging.hpp"

#include <string_view>
#include <utility>
#include <vector>

namespace wayfold::fake {

namespace {

// The end of the tag that opens at `at` (just past its '>'), quoted values skipped; npos for a tag
// that never ends.
std::size_t tag_end(std::string_view xml, std::size_t at) {
    char quote = 0;
    for (std::size_t i = at + 1; i < xml.size(); ++i) {
        const char c = xml[i];
        if (quote) {
            if (c == quote) quote = 0;
        } else if (c == '"' || c == '\'') {
            quote = c;
        } else if (c == '>') {
            return i + 1;
        }
    }
    return std::string_view::npos;
}

}  // namespace

// A scan of the tags, enough for the recorded answers: the root's children are the spans from a
// tag opened at depth 1 to where that depth is left again.
std::optional<std::string> plex_page(const std::string& document, std::size_t start, std::size_t size) {
    const std::string_view xml = document;
    const std::size_t root = xml.find("<MediaContainer");
    if (root == std::string_view::npos) return std::nullopt;
    const std::size_t root_end = tag_end(xml, root);
    if (root_end == std::string_view::npos) return std::nullopt;
    const bool empty_root = xml[root_end - 2] == '/';

    std::vector<std::pair<std::size_t, std::size_t>> children;
    std::size_t close = root_end;  // where the root's closing tag begins
    int depth = 1;
    std::size_t child_start = 0;
    for (std::size_t at = xml.find('<', root_end); !empty_root && at != std::string_view::npos;
         at = xml.find('<', at)) {
        const std::size_t end = tag_end(xml, at);
        if (end == std::string_view::npos) return std::nullopt;
        const char kind = at + 1 < xml.size() ? xml[at + 1] : 0;
        if (kind == '/') {
            if (--depth == 0) {
                close = at;
                break;
            }
            if (depth == 1) children.emplace_back(child_start, end);
        } else if (kind != '?' && kind != '!') {
            if (depth == 1) child_start = at;
            if (xml[end - 2] == '/') {
                if (depth == 1) children.emplace_back(at, end);
            } else {
                ++depth;
            }
        }
        at = end;
    }

    const std::size_t head_end = empty_root ? root_end - 2 : root_end - 1;
    std::string page(xml.substr(0, head_end));
    page += " offset=\"" + std::to_string(start) + "\" totalSize=\"" + std::to_string(children.size()) + "\">";
    for (std::size_t i = start; i < children.size() && i - start < size; ++i)
        page += xml.substr(children[i].first, children[i].second - children[i].first);
    page += "</MediaContainer>";
    if (!empty_root) page += xml.substr(tag_end(xml, close));
    return page;
}

}  // namespace wayfold::fake
