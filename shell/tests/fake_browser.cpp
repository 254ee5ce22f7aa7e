// Stands in for msedge.exe in the desktop layer's tests: writes the arguments it was given, as
// the C runtime reads them, one a line to arguments.txt in its --user-data-dir folder, then runs
// until a file named "close" appears there, as a window stays until the user closes it.
#include "os/windows.hpp"

#include <string>
// After windows.h
#include <shellapi.h>

using namespace wayfold::os;

int main() {
    int count = 0;
    wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &count);
    const std::wstring profile_option = L"--user-data-dir=";
    std::wstring profile;
    std::string arguments;
    for (int i = 0; i < count; ++i) {
        const std::wstring argument = argv[i];
        if (argument.starts_with(profile_option)) profile = argument.substr(profile_option.size());
        arguments += to_utf8(argument) + "\n";
    }
    if (profile.empty()) return 2;
    CreateDirectoryW(profile.c_str(), nullptr);

    // Written aside and then renamed, so that the test never reads half of it.
    const std::wstring written = profile + L"\\arguments.tmp";
    Handle file = open_file(written, GENERIC_WRITE, 0, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL);
    DWORD size = 0;
    if (!file || !WriteFile(file.get(), arguments.data(), static_cast<DWORD>(arguments.size()), &size, nullptr))
        return 3;
    CloseHandle(file.release());
    if (!MoveFileExW(written.c_str(), (profile + L"\\arguments.txt").c_str(), MOVEFILE_REPLACE_EXISTING)) return 4;

    const std::wstring close = profile + L"\\close";
    while (GetFileAttributesW(close.c_str()) == INVALID_FILE_ATTRIBUTES) Sleep(20);
    return 0;
}
