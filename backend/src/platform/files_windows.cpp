#include "platform/files.hpp"

#include "platform/paths.hpp"
#include "platform/windows.hpp"

#include <sddl.h>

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
bool held_by_another(DWORD code) { return code == ERROR_SHARING_VIOLATION || code == ERROR_ACCESS_DENIED; }

// ReplaceFileW keeps what the old file carries (its permissions, its attributes); without an old
// file there is nothing to keep and MoveFileExW puts the new one in place.
DWORD replace(const std::filesystem::path& temp, const std::filesystem::path& path) {
    if (::ReplaceFileW(path.c_str(), temp.c_str(), nullptr, REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr, nullptr))
        return ERROR_SUCCESS;
    const DWORD code = ::GetLastError();
    if (code != ERROR_FILE_NOT_FOUND) return code;
    if (::MoveFileExW(temp.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        return ERROR_SUCCESS;
    return ::GetLastError();
}

}  // namespace

void replace_file_atomically(const std::filesystem::path& path, std::string_view content) {
    static std::atomic<unsigned> counter{0};
    std::filesystem::path temp = path;
    temp += ".tmp-" + std::to_string(::GetCurrentProcessId()) + "-" + std::to_string(counter++);
    // Nobody else may open the new file before it is complete, and only its owner ever: it holds
    // the API keys. (A protected access list granting the owner alone, as mode 0600 does.)
    // A system that cannot read the descriptor's text (older Wine) gets the folder's inherited list.
    PSECURITY_DESCRIPTOR owner_only = nullptr;
    if (!::ConvertStringSecurityDescriptorToSecurityDescriptorW(L"D:P(A;;FA;;;OW)", SDDL_REVISION_1, &owner_only,
                                                                nullptr))
        owner_only = nullptr;
    SECURITY_ATTRIBUTES security{sizeof(SECURITY_ATTRIBUTES), owner_only, FALSE};
    windows::Handle file(::CreateFileW(temp.c_str(), GENERIC_WRITE, 0, owner_only ? &security : nullptr, CREATE_NEW,
                                       FILE_ATTRIBUTE_NORMAL, nullptr));
    const DWORD create_error = ::GetLastError();
    if (owner_only) ::LocalFree(owner_only);
    ::SetLastError(create_error);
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

}  // namespace wayfold::platform
