/*
 * Turns wide system text into UTF-8, looks up system messages and opens files for the Windows
 * platform code. Error texts pass through message, which trims the system's wording and converts
 * it with utf8.
 */
#include "platform/windows.hpp"

#include "platform/errors.hpp"

namespace wayfold::platform {

namespace windows {

std::string utf8(std::wstring_view text) {
    // The conversion call treats a length of zero as an error, so empty text is answered first.
    if (text.empty()) return {};
    // The first call measures and the second fills. Because the length is passed explicitly, the
    // size counts no terminating null.
    const int size =
        ::WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<std::size_t>(size), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), size, nullptr, nullptr);
    return out;
}

std::string message(DWORD code) {
    wchar_t* buffer = nullptr;
    // With ALLOCATE_BUFFER the system stores a pointer to its own memory in buffer, hence the cast
    // of its address; LocalFree must release it.
    const DWORD length = ::FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code,
        MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT), reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
    if (length == 0 || !buffer) return "Unknown error";
    std::wstring_view text(buffer, length);
    while (!text.empty() && (text.back() == L'\r' || text.back() == L'\n' || text.back() == L' '))
        text.remove_suffix(1);
    // The view points into the system's buffer, so the text is copied out before that is freed.
    std::string out = utf8(text);
    ::LocalFree(buffer);
    return out;
}

Handle open(const std::filesystem::path& path, DWORD access, DWORD share, DWORD disposition, DWORD flags) {
    // A failed open yields a Handle that is not valid(), with the reason in GetLastError.
    return Handle(::CreateFileW(path.c_str(), access, share, nullptr, disposition, flags, nullptr));
}

}  // namespace windows

std::string os_error_text(const std::error_code& ec) {
    // Windows's own numbers get Windows's own words; others (the C library's) their usual ones.
    const std::string text =
        ec.category() == std::system_category() ? windows::message(static_cast<DWORD>(ec.value())) : ec.message();
    return text + " (os error " + std::to_string(ec.value()) + ")";
}

}  // namespace wayfold::platform
