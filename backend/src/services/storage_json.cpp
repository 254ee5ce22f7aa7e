/*
 * Writes a ScanRecord as compact JSON by appending to one string: fixed pieces for the keys,
 * append_string for texts and append_int for numbers. Keys follow the order in which the record's
 * members are described, files before path, and must stay so to match the general writer.
 */
#include "services/storage_json.hpp"

#include <charconv>
#include <string_view>

namespace wayfold::services {

namespace {

void append_escape(std::string& out, unsigned char c) {
    switch (c) {
        case '"': out += "\\\""; return;
        case '\\': out += "\\\\"; return;
        case '\n': out += "\\n"; return;
        case '\r': out += "\\r"; return;
        case '\t': out += "\\t"; return;
        case '\b': out += "\\b"; return;
        case '\f': out += "\\f"; return;
        default: {
            static constexpr char digits[] = "0123456789abcdef";
            out += "\\u00";
            out += digits[c >> 4];
            out += digits[c & 0xF];
        }
    }
}

// UTF-8 as is; runs that need no escape are copied whole.
void append_string(std::string& out, std::string_view text) {
    out += '"';
    std::size_t run = 0;
    // For a"b the loop stops at index 1, copies a, adds the escaped quote and sets run to 2; b
    // follows after the loop.
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c != '"' && c != '\\' && c >= 0x20) continue;
        out.append(text, run, i - run);
        append_escape(out, c);
        run = i + 1;
    }
    out.append(text, run);
    out += '"';
}

void append_int(std::string& out, std::int64_t value) {
    // The longest value, the lowest 64-bit one, takes 20 characters, so to_chars cannot run out of
    // room.
    char buffer[24];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    out.append(buffer, result.ptr);
}

}  // namespace

std::string scan_json(const ScanRecord& record) {
    std::string out;
    // Only a reservation: escapes can make the text longer, and the string then grows.
    std::size_t estimate = 96 + record.path.size();
    for (const ScannedFile& file : record.files)
        estimate += 72 + file.name.size() + file.path.size() + file.relativePath.size();
    out.reserve(estimate);

    out += "{\"fileCount\":";
    append_int(out, record.fileCount);
    out += ",\"totalBytes\":";
    append_int(out, record.totalBytes);
    out += ",\"files\":[";
    for (std::size_t i = 0; i < record.files.size(); ++i) {
        const ScannedFile& file = record.files[i];
        out += i == 0 ? "{\"name\":" : ",{\"name\":";
        append_string(out, file.name);
        out += ",\"path\":";
        append_string(out, file.path);
        out += ",\"relativePath\":";
        append_string(out, file.relativePath);
        out += ",\"sizeBytes\":";
        append_int(out, file.sizeBytes);
        out += '}';
    }
    out += "],\"path\":";
    append_string(out, record.path);
    out += '}';
    return out;
}

}  // namespace wayfold::services
