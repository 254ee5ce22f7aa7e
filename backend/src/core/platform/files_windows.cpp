#include "core/platform/files.hpp"
#include "core/platform/paths.hpp"
#include "os/windows.hpp"

#include <atomic>
#include <chrono>
#include <string>
#include <system_error>
#include <thread>

namespace wayfold::platform {

namespace {

[[noreturn]] void fail(DWORD code, const std::string& what, const std::filesystem::path& path) {
    throw std::system_error(static_cast<int>(code), std::system_category(), what + " " + utf8_text(path));
}

// A reader that opened the file without letting it be replaced (most programs do) holds it for a
// moment only; so does a virus scanner that looks at the new file.
bool held_by_another(DWORD code) {
    return code == ERROR_SHARING_VIOLATION || code == ERROR_ACCESS_DENIED || code == ERROR_UNABLE_TO_REMOVE_REPLACED ||
           code == ERROR_UNABLE_TO_MOVE_REPLACEMENT || code == ERROR_UNABLE_TO_MOVE_REPLACEMENT_2;
}

// A rename over the old file, atomic on one volume, does it where nobody has the old file open.
// Past a reader that lets the file be deleted only ReplaceFileW gets; it sets the old file aside
// under a name of ours (without one, Wine leaves an empty "rf*.tmp" per failed attempt), which
// goes once the new file is in place, or back if the new one could not be moved in.
DWORD replace(const std::filesystem::path& temp, const std::filesystem::path& path) {
    if (::MoveFileExW(temp.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        return ERROR_SUCCESS;
    DWORD code = ::GetLastError();
    if (!held_by_another(code)) return code;
    std::filesystem::path old = temp;
    old += "-old";
    if (::ReplaceFileW(path.c_str(), temp.c_str(), old.c_str(), REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr, nullptr)) {
        ::DeleteFileW(old.c_str());
        return ERROR_SUCCESS;
    }
    code = ::GetLastError();
    if (code == ERROR_UNABLE_TO_MOVE_REPLACEMENT_2) ::MoveFileExW(old.c_str(), path.c_str(), 0);
    return code;
}

}  // namespace

void replace_file_atomically(const std::filesystem::path& path, std::string_view content) {
    static std::atomic<unsigned> counter{0};
    std::filesystem::path temp = path;
    temp += ".tmp-" + std::to_string(::GetCurrentProcessId()) + "-" + std::to_string(counter++);
    // Nobody else may open the new file before it is complete. Its access list is the folder's:
    // the backend's folder lies in the user's own temporary folder.
    os::Handle file = os::open_file(temp, GENERIC_WRITE, 0, CREATE_NEW, FILE_ATTRIBUTE_NORMAL);
    if (!file.valid()) fail(::GetLastError(), "Cannot create", temp);
    const auto give_up = [&](const char* what, const std::filesystem::path& shown) {
        const DWORD code = ::GetLastError();
        file.reset();
        ::DeleteFileW(temp.c_str());
        fail(code, what, shown);
    };
    for (std::size_t written = 0; written < content.size();) {
        DWORD n = 0;
        const DWORD wanted = static_cast<DWORD>(std::min<std::size_t>(content.size() - written, 1u << 30));
        if (!::WriteFile(file.get(), content.data() + written, wanted, &n, nullptr)) give_up("Cannot write", temp);
        written += n;
    }
    if (!::FlushFileBuffers(file.get()) || !file.reset()) give_up("Cannot flush", temp);
    DWORD code = replace(temp, path);
    for (int attempt = 0; held_by_another(code) && attempt < 40; ++attempt) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        code = replace(temp, path);
    }
    if (code != ERROR_SUCCESS) {
        ::DeleteFileW(temp.c_str());
        fail(code, "Cannot replace", path);
    }
}

void flush_file(const std::filesystem::path& path) {
    // A reparse point in its place is opened as itself, and then is no regular file to flush.
    os::Handle file = os::open_file(path, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT);
    if (!file.valid()) fail(::GetLastError(), "Cannot open", path);
    if (!::FlushFileBuffers(file.get())) fail(::GetLastError(), "Cannot flush", path);
}

AppendFile::AppendFile(const std::filesystem::path& path) : path_(path) {
    os::Handle file =
        os::open_file(path, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_DELETE, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL);
    if (!file.valid()) fail(::GetLastError(), "Cannot open", path);
    file_ = file.release();
}

AppendFile::~AppendFile() { ::CloseHandle(file_); }

void AppendFile::append(std::string_view text, bool flush) {
    for (std::size_t written = 0; written < text.size();) {
        DWORD n = 0;
        const DWORD wanted = static_cast<DWORD>(std::min<std::size_t>(text.size() - written, 1u << 30));
        if (!::WriteFile(file_, text.data() + written, wanted, &n, nullptr))
            fail(::GetLastError(), "Cannot write", path_);
        written += n;
    }
    if (flush) this->flush();
}

void AppendFile::flush() {
    if (!::FlushFileBuffers(file_)) fail(::GetLastError(), "Cannot flush", path_);
}

}  // namespace wayfold::platform
