// Plays a shell that is killed: starts the program named by its first argument as the backend is
// started (with "--port" and its second argument), writes the child's process id to the file
// named by its third, and ends without ending the child.
#include "os/windows.hpp"
#include "platform/process.hpp"

#include <fstream>
// After windows.h
#include <shellapi.h>

using namespace wayfold::shell::platform;

int main() {
    int count = 0;
    wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &count);
    if (count != 4) return 2;
    const auto [child, error] = start_process(argv[1], {"--port", wayfold::os::to_utf8(argv[2])});
    if (!child) return 3;
    std::ofstream(std::filesystem::path(argv[3])) << child->id();
    return 0;
}
