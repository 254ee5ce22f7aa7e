/*
 * Builds the launcher's messages and the scripts that carry them into the web view. A failure
 * message passes through two languages, first a single-quoted script string and then the HTML
 * assigned to innerHTML, so it is escaped for both in one pass. Callers hand over plain text;
 * escaping it beforehand would make the entities themselves visible.
 */
#include "launch_messages.hpp"

#include "os/errors.hpp"

namespace wayfold::shell {

std::string extraction_failed_message(std::error_code error) {
    return "Failed to extract backend: " + os::error_text(error);
}

std::string launch_failed_message(const std::filesystem::path& backend_file, std::error_code error) {
    // u8string gives UTF-8 on every platform, while string() would use the narrow native encoding
    // on Windows.
    const std::u8string path = backend_file.u8string();
    return "Could not launch backend at " + std::string(path.begin(), path.end()) + ": " + os::error_text(error);
}

std::string not_healthy_message(std::uint16_t port) {
    return "Backend failed to start. Check that port " + std::to_string(port) + " is free.";
}

std::string navigation_script(std::uint16_t port) {
    return "window.location.href = 'http://127.0.0.1:" + std::to_string(port) + "'";
}

namespace {

// What stands in a page's text for a character that would otherwise be markup.
const char* html_entity(char c) {
    switch (c) {
        case '&': return "&amp;";
        case '<': return "&lt;";
        case '>': return "&gt;";
        case '"': return "&quot;";
        // Null tells both escapers to keep the character. A single quote ends up here, so
        // escape_html leaves it as it is.
        default: return nullptr;
    }
}

}  // namespace

std::string escape_html(std::string_view text) {
    std::string escaped;
    escaped.reserve(text.size());
    for (const char c : text) {
        if (const char* entity = html_entity(c))
            escaped += entity;
        else
            escaped += c;
    }
    return escaped;
}

std::string escape_failure_message(std::string_view message) {
    std::string escaped;
    escaped.reserve(message.size() + 16);
    for (size_t i = 0; i < message.size(); ++i) {
        const char c = message[i];
        // HTML: markup shows as text, a line break as a line break.
        if (const char* entity = html_entity(c)) {
            // No entity contains a quote or a backslash, so none needs escaping for the script
            // string as well.
            escaped += entity;
            continue;
        }
        switch (c) {
            case '\r':
                // Skips the second half of a CRLF pair, so that it gives one line break and not
                // two; a lone CR gives one too.
                if (i + 1 < message.size() && message[i + 1] == '\n') ++i;
                [[fallthrough]];
            case '\n': escaped += "<br>"; break;
            // The single-quoted script string.
            case '\\': escaped += "\\\\"; break;
            case '\'': escaped += "\\'"; break;
            default: escaped += c;
        }
    }
    return escaped;
}

std::string failure_page_script(std::string_view message) {
    return "document.body.style='margin:0;background:#111;display:flex;align-items:center;justify-content:center;"
           "height:100vh;font-family:sans-serif';document.body.innerHTML='<div style=\"color:#f55;text-align:center\">"
           "<h2>Failed to start</h2><p>" +
           escape_failure_message(message) + "</p></div>'";
}

}  // namespace wayfold::shell
