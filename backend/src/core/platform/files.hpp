// File-system services that differ between platforms.
#pragma once
#include <filesystem>
#include <string_view>

namespace wayfold::platform {

// Writes `content` to a new file beside `path` (readable and writable by the user only), flushes
// it to the disk and renames it over `path`, so a reader sees the old file or the new one whole.
void replace_file_atomically(const std::filesystem::path& path, std::string_view content);

// Returns once what was written to the file at `path` (by another process too) is on the disk; the
// file itself, never a link in its place. Throws std::runtime_error with the system's text.
void flush_file(const std::filesystem::path& path);

// A file only ever added to at its end, such as a journal (readable and writable by the user only,
// created when absent). Each text goes out in one write, so a crash cuts off at most the last one.
class AppendFile {
public:
    explicit AppendFile(const std::filesystem::path& path);
    ~AppendFile();
    AppendFile(const AppendFile&) = delete;
    AppendFile& operator=(const AppendFile&) = delete;
    // With `flush`, returns once the text is on the disk.
    void append(std::string_view text, bool flush);
    // Returns once everything appended is on the disk.
    void flush();

private:
    std::filesystem::path path_;
#ifdef _WIN32
    void* file_ = nullptr;  // HANDLE
#else
    int file_ = -1;
#endif
};

}  // namespace wayfold::platform
