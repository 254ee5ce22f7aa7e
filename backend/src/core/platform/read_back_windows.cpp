#include "core/platform/copy_file.hpp"
#include "core/platform/read_back.hpp"
#include "os/windows.hpp"

#include <memory>
#include <stdexcept>

namespace wayfold::platform {

void read_from_drive(const std::filesystem::path& path, const std::function<void(const char*, std::size_t)>& on_bytes) {
    // Unbuffered reads bypass the system's cache and so reach the drive; they want a buffer aligned
    // to the sector, which a fresh allocation of whole pages is.
    const os::Handle file = os::open_file(path, GENERIC_READ, os::SHARE_ALL, OPEN_EXISTING,
                                          FILE_FLAG_NO_BUFFERING | FILE_FLAG_SEQUENTIAL_SCAN);
    if (!file.valid()) throw std::runtime_error(os_error_text(static_cast<int>(::GetLastError()), path));
    constexpr DWORD BLOCK = 1 << 20;
    const std::unique_ptr<void, void (*)(void*)> buffer(
        ::VirtualAlloc(nullptr, BLOCK, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE),
        [](void* held) { ::VirtualFree(held, 0, MEM_RELEASE); });
    if (!buffer) throw std::runtime_error(os_error_text(static_cast<int>(::GetLastError()), path));
    for (;;) {
        DWORD n = 0;
        if (!::ReadFile(file.get(), buffer.get(), BLOCK, &n, nullptr))
            throw std::runtime_error(os_error_text(static_cast<int>(::GetLastError()), path));
        if (n == 0) break;
        on_bytes(static_cast<const char*>(buffer.get()), n);
    }
}

}  // namespace wayfold::platform
