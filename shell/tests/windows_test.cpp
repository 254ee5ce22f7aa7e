// The Windows side of the shell under Wine: the folder and file of the backend, error texts,
// the job that ends the backend with the shell, and the Edge desktop layer with a stand-in for
// msedge.exe.
#include "os/windows.hpp"

#include "edge_desktop.hpp"
#include "edge_launch.hpp"
#include "launch_messages.hpp"
#include "launcher.hpp"
#include "os/errors.hpp"
#include "platform/command_line.hpp"
#include "platform/files.hpp"
#include "platform/process.hpp"
#include "platform/windows.hpp"
#include "version.hpp"

#include <gtest/gtest.h>

#include <condition_variable>
#include <fstream>
#include <iterator>
#include <random>
#include <thread>

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using namespace wayfold::shell;
namespace os = wayfold::os;

namespace {

fs::path helper(const std::string& name) { return fs::path(SHELL_HELPERS_DIR) / (name + ".exe"); }

// Opened as soon as it can be: a file just renamed into place may be held a moment longer by the
// process that renamed it (Wine's rename keeps a handle open without sharing).
std::ifstream open_when_free(const fs::path& path) {
    // Tries again up to 100 times, 20 ms apart, so about 2 s in all. A later successful open
    // clears the error of the earlier attempts. If none succeeds, the stream comes back closed and
    // the readers below return nothing.
    std::ifstream in(path, std::ios::binary);
    for (int attempt = 0; !in.is_open() && attempt < 100; ++attempt) {
        std::this_thread::sleep_for(20ms);
        in.open(path, std::ios::binary);
    }
    return in;
}

std::string read_text(const fs::path& path) {
    std::ifstream in = open_when_free(path);
    return {std::istreambuf_iterator<char>(in), {}};
}

// The file is opened in binary mode, so a carriage return would stay in the line and fail a
// comparison.
std::vector<std::string> read_lines(const fs::path& path) {
    std::vector<std::string> lines;
    std::ifstream in = open_when_free(path);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// Returns false when the file has not appeared by the deadline. It says that the path exists, not
// that another process has finished writing there.
bool wait_for_file(const fs::path& path, std::chrono::milliseconds timeout = 20s) {
    const auto until = std::chrono::steady_clock::now() + timeout;
    while (!fs::exists(path)) {
        if (std::chrono::steady_clock::now() > until) return false;
        std::this_thread::sleep_for(20ms);
    }
    return true;
}

// Goes through u8string so that the result is UTF-8 whatever the system's code page is.
std::string utf8(const fs::path& path) {
    const std::u8string text = path.u8string();
    return {text.begin(), text.end()};
}

// Gives each test a new folder with a letter outside ASCII in its name, so every path below it
// also tests the wide calls.
class TempFolder : public ::testing::Test {
protected:
    void SetUp() override {
        std::random_device random;
        do {
            const std::string number = std::to_string(random());
            // The digits are copied into a UTF-8 string to join them to the name. An existing
            // folder makes create_directory return false, and the loop draws again.
            temp_ = fs::temp_directory_path() / (u8"wayfold-shell-tést-" + std::u8string(number.begin(), number.end()));
        } while (!fs::create_directory(temp_));
    }
    void TearDown() override {
        std::error_code ignored;
        // A folder that cannot be removed does not fail the test: this overload stores the error
        // and does not throw it.
        fs::remove_all(temp_, ignored);
    }
    fs::path temp_;
};

using WindowsPlatform = TempFolder;

TEST_F(WindowsPlatform, TheBackendIsWrittenToTheUsersTemporaryFolderUnderAnyName) {
    wchar_t temp[MAX_PATH + 1];
    ASSERT_NE(GetTempPathW(MAX_PATH + 1, temp), 0U);
    EXPECT_EQ(platform::user_cache_folder(), fs::path(temp));

    const auto folder = temp_ / u8"Zoë's ✓" / "wayfold-backend";
    // First 3 MiB, then 10 bytes into the same file. The second comparison fails if a tail of the
    // first is left.
    const std::string first(3 << 20, 'x');
    const std::string second = "MZ shorter";
    for (const auto& bytes : {first, second}) {
        // The call returns an error code, which is false on success.
        ASSERT_FALSE(platform::write_private_executable(folder, "backend.exe", std::as_bytes(std::span(bytes))));
        // A longer earlier copy is emptied, not overwritten in part.
        EXPECT_EQ(read_text(folder / "backend.exe"), bytes);
    }
    // Reads the name back from the disk, which shows that the folder was created under its real
    // name and not a converted one.
    EXPECT_EQ(fs::directory_iterator(temp_)->path().filename().u8string(), u8"Zoë's ✓");
}

TEST_F(WindowsPlatform, ErrorTextsAreTheSystemsOwnOnOneLine) {
    // Three codes that have system messages, so the generic "Unknown error" must not appear for
    // them.
    for (const DWORD code : {ERROR_FILE_NOT_FOUND, ERROR_SHARING_VIOLATION, ERROR_BAD_EXE_FORMAT}) {
        const std::string text = os::error_text({static_cast<int>(code), std::system_category()});
        const std::string suffix = " (os error " + std::to_string(code) + ")";
        EXPECT_TRUE(text.ends_with(suffix)) << text;
        // At least six characters have to stand before the suffix, so a bare error number is not
        // enough.
        EXPECT_GT(text.size(), suffix.size() + 5) << text;
        // System messages on Windows usually end with a line break, which must be gone from the
        // text.
        EXPECT_EQ(text.find_first_of("\r\n"), std::string::npos) << text;
        EXPECT_FALSE(text.starts_with("Unknown error")) << text;
    }
}

// An id that cannot be opened counts as ended. With a handle, the wait returns as soon as the
// process ends or the time is up.
bool ended_within(DWORD id, DWORD milliseconds) {
    const os::Handle process(OpenProcess(SYNCHRONIZE, FALSE, id));
    return !process || WaitForSingleObject(process.get(), milliseconds) == WAIT_OBJECT_0;
}

// The silent stand-in listens and never answers; nothing connects to it, so it takes whatever port
// the system gives (0). A port picked at random could be one that a test running beside it holds,
// and the stand-in would end at once, unable to listen.
constexpr const char* ANY_PORT = "0";

TEST_F(WindowsPlatform, TheBackendIsEndedWithExitCodeOneAndNeverOutlivesTheShell) {
    const auto [child, error] = platform::start_process(helper("shell-fake-backend-silent"), {"--port", ANY_PORT});
    ASSERT_TRUE(child) << os::error_text(error);
    EXPECT_FALSE(ended_within(static_cast<DWORD>(child->id()), 200));
    ASSERT_FALSE(platform::terminate_process(*child));
    DWORD exit_code = 0;
    ASSERT_EQ(WaitForSingleObject(child->handles().process, 10000), WAIT_OBJECT_0);
    GetExitCodeProcess(child->handles().process, &exit_code);
    EXPECT_EQ(exit_code, 1U);
    EXPECT_FALSE(platform::wait_for_process(*child));

    // A shell that ends without ending its backend: the job's handle closes with it.
    const fs::path id_file = temp_ / "child.id";
    const std::string command = platform::windows_command_line(
        {utf8(helper("shell-job-parent")), utf8(helper("shell-fake-backend-silent")), ANY_PORT, utf8(id_file)});
    platform::CreatedProcess parent;
    ASSERT_FALSE(platform::create_process(helper("shell-job-parent"), command, 0, parent));
    ASSERT_EQ(WaitForSingleObject(parent.process.get(), 20000), WAIT_OBJECT_0);
    DWORD parent_exit = 1;
    GetExitCodeProcess(parent.process.get(), &parent_exit);
    ASSERT_EQ(parent_exit, 0U);
    const DWORD orphan = static_cast<DWORD>(std::stoul(read_text(id_file)));
    EXPECT_TRUE(ended_within(orphan, 10000));
}

// Looks up one string of the version resource, and gives an empty text when it is missing. The
// pointer leads into info, so the text is copied out before returning.
std::string version_text(const std::vector<char>& info, const wchar_t* name) {
    void* value = nullptr;
    UINT size = 0;
    const std::wstring path = std::wstring(L"\\StringFileInfo\\040904B0\\") + name;
    if (!VerQueryValueW(info.data(), path.c_str(), &value, &size) || size == 0) return {};
    return os::to_utf8(static_cast<const wchar_t*>(value));
}

TEST(WindowsShell, IsAWindowProgramWithItsVersionIconAndManifest) {
    const fs::path shell = SHELL_STANDIN;
    // The size is 0 when the program has no version resource, which leaves the vector empty and
    // stops the test at the next line.
    std::vector<char> info(GetFileVersionInfoSizeW(shell.c_str(), nullptr));
    ASSERT_FALSE(info.empty());
    ASSERT_TRUE(GetFileVersionInfoW(shell.c_str(), 0, static_cast<DWORD>(info.size()), info.data()));
    EXPECT_EQ(version_text(info, L"ProductName"), "Wayfold");
    EXPECT_EQ(version_text(info, L"FileDescription"), "Wayfold");
    EXPECT_EQ(version_text(info, L"ProductVersion"), WAYFOLD_VERSION);
    EXPECT_EQ(version_text(info, L"FileVersion"), WAYFOLD_VERSION);

    // Loaded as data, so its resources can be read without running its code.
    HMODULE module = LoadLibraryExW(shell.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
    ASSERT_TRUE(module);
    const HRSRC icons = FindResourceW(module, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(14));  // RT_GROUP_ICON
    ASSERT_TRUE(icons);
    const auto* group = static_cast<const std::uint16_t*>(LockResource(LoadResource(module, icons)));
    // An icon group starts with three 16-bit words, and the third is the number of images.
    EXPECT_EQ(group[2], 6);                                                                   // images in the group
    const HRSRC manifest = FindResourceW(module, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(24));  // RT_MANIFEST
    ASSERT_TRUE(manifest);
    // A resource has no terminating null, so its size is passed along.
    const std::string text(static_cast<const char*>(LockResource(LoadResource(module, manifest))),
                           SizeofResource(module, manifest));
    EXPECT_NE(text.find("name=\"Microsoft.Windows.Common-Controls\" version=\"6.0.0.0\""), std::string::npos);
    // WAYFOLD_VERSION is a string literal that joins its neighbours. A manifest version has four
    // parts, so 1.2.3 would be expected as 1.2.3.0.
    EXPECT_NE(text.find("name=\"com.wayfold.app\" version=\"" WAYFOLD_VERSION ".0\""), std::string::npos) << text;
    FreeLibrary(module);

    std::ifstream file(shell, std::ios::binary);
    IMAGE_DOS_HEADER dos{};
    file.read(reinterpret_cast<char*>(&dos), sizeof dos);
    IMAGE_NT_HEADERS64 nt{};
    // The DOS header at the start of the file holds the offset of the NT headers in e_lfanew.
    file.seekg(dos.e_lfanew).read(reinterpret_cast<char*>(&nt), sizeof nt);
    // The GUI subsystem is what keeps Windows from opening a console window with the program.
    EXPECT_EQ(nt.OptionalHeader.Subsystem, IMAGE_SUBSYSTEM_WINDOWS_GUI);
}

// The Edge desktop layer, its user-interface thread running, with a stand-in for msedge.exe.
class EdgeDesktop : public TempFolder {
protected:
    // Builds the application from options_ as they are now, so a test changes them before calling
    // this. run() blocks until the window is gone, so it gets its own thread, and events arrive
    // there under lock_.
    void start(std::function<void(Application&)> setup) {
        app_ =
            edge::build_edge_application(ApplicationDefinition{wayfold_shell_settings(), std::move(setup),
                                                               [this](Application&, Window& window, WindowEvent event) {
                                                                   std::lock_guard guard(lock_);
                                                                   events_.emplace_back(window.label(), event);
                                                               }},
                                         options_);
        ui_ = std::thread([this] { app_->run(); });
    }
    void close_browser() { std::ofstream(options_.profile_folder / "close").put('x'); }
    void TearDown() override {
        // A test that stopped early leaves the thread running, and destroying a joinable
        // std::thread ends the program. The join also comes before the folder is removed, as the
        // layer uses files in it.
        if (ui_.joinable()) {
            close_browser();
            ui_.join();
        }
        TempFolder::TearDown();
    }
    std::vector<std::pair<std::string, WindowEvent>> events() {
        std::lock_guard guard(lock_);
        return events_;
    }
    std::vector<std::string> reports() {
        std::lock_guard guard(lock_);
        return reports_;
    }
    fs::path arguments_file() const { return options_.profile_folder / "arguments.txt"; }

    void SetUp() override {
        TempFolder::SetUp();
        // The profile folder's name has a space, an apostrophe and a letter outside ASCII, so it
        // also tests how the command line is quoted.
        options_ = edge::EdgeOptions{.browser = helper("shell-fake-browser"),
                                     .profile_folder = temp_ / u8"Zoë's profile",
                                     .page_folder = temp_ / "pages",
                                     .report = [this](const std::string& message) {
                                         std::lock_guard guard(lock_);
                                         reports_.push_back(message);
                                     }};
    }

    edge::EdgeOptions options_;
    std::unique_ptr<Application> app_;
    std::thread ui_;
    std::mutex lock_;
    std::vector<std::pair<std::string, WindowEvent>> events_;
    std::vector<std::string> reports_;
};

using Events = std::vector<std::pair<std::string, WindowEvent>>;

// Follows one window from its page to its end, with the script run before the window is shown.
TEST_F(EdgeDesktop, AFailurePageIsAPageOfOursOpenUntilEdgeEnds) {
    const std::string script = failure_page_script("it's gone");
    start([&](Application& app) {
        const auto window = app.find_window("main");
        window->evaluate_script(script);
        window->show();
    });
    ASSERT_TRUE(wait_for_file(arguments_file()));
    const fs::path page = options_.page_folder / "main.html";
    // The first line is the program's own name. The failure page has no web address, so Edge is
    // given the file URL of a page written to the page folder.
    EXPECT_EQ(read_lines(arguments_file()),
              (std::vector<std::string>{utf8(options_.browser), "--app=" + edge::file_url(page),
                                        "--user-data-dir=" + utf8(options_.profile_folder), "--window-size=1400,900",
                                        "--no-first-run", "--no-default-browser-check"}));
    EXPECT_EQ(read_text(page), edge::page_running_scripts("Wayfold", {script}));
    EXPECT_EQ(events(), (Events{{"main", WindowEvent::shown}}));
    EXPECT_TRUE(app_->find_window("main"));

    close_browser();
    // The thread ends when run() returns, so the destroyed event has been recorded by the time the
    // list is read.
    ui_.join();
    EXPECT_EQ(events(), (Events{{"main", WindowEvent::shown}, {"main", WindowEvent::destroyed}}));
    EXPECT_FALSE(app_->find_window("main"));
    EXPECT_TRUE(reports().empty());
}

// The thread keeps its own handle to the window and may act after setup has returned, so run() has
// to wait for work from outside.
TEST_F(EdgeDesktop, TheNavigationOpensTheBackendsAddressFromAnotherThread) {
    start([&](Application& app) {
        std::thread([window = app.find_window("main")] {
            window->evaluate_script(navigation_script(7842));
            window->show();
            window->evaluate_script("document.title = 'too late'");  // Edge's document is out of reach
        }).detach();
    });
    ASSERT_TRUE(wait_for_file(arguments_file()));
    EXPECT_EQ(read_lines(arguments_file()).at(1), "--app=http://127.0.0.1:7842/");
    // A plain navigation needs no page of the shell's own, so the folder is not even created.
    EXPECT_FALSE(fs::exists(options_.page_folder));
    close_browser();
    ui_.join();
    EXPECT_EQ(events(), (Events{{"main", WindowEvent::shown}, {"main", WindowEvent::destroyed}}));
}

TEST_F(EdgeDesktop, AnEdgeThatCannotStartIsReportedAndTheWindowGoes) {
    // Changed before start(), which passes the options on. The folder is missing too, hence error
    // 3, path not found, and not 2, file not found.
    options_.browser = temp_ / "nowhere" / "msedge.exe";
    start([](Application& app) { app.find_window("main")->show(); });
    // No close file is needed: with no browser to wait for, run() must end by itself.
    ui_.join();
    // The window goes without ever having been shown, so the listener hears of the end alone.
    EXPECT_EQ(events(), (Events{{"main", WindowEvent::destroyed}}));
    ASSERT_EQ(reports().size(), 1U);
    EXPECT_TRUE(reports()[0].starts_with("Wayfold cannot start Microsoft Edge (" + utf8(options_.browser) + "): "))
        << reports()[0];
    EXPECT_TRUE(reports()[0].ends_with(" (os error 3)")) << reports()[0];
}

// Sets an environment variable for the test's length.
class ScopedVariable {
public:
    // Keeps the pointer and not a copy, so the name must outlive the object, as a literal does.
    // 32768 characters is the longest value Windows allows.
    ScopedVariable(const wchar_t* name, const fs::path& value) : name_(name) {
        wchar_t old[32768];
        const DWORD size = GetEnvironmentVariableW(name, old, 32768);
        // A size of 0 means that there was no value to keep.
        if (size > 0) old_ = std::wstring(old, size);
        SetEnvironmentVariableW(name, value.c_str());
    }
    // Passing null deletes the variable, which is right when nothing was stored.
    ~ScopedVariable() { SetEnvironmentVariableW(name_, old_ ? old_->c_str() : nullptr); }

private:
    const wchar_t* name_;
    std::optional<std::wstring> old_;
};

using FindEdge = TempFolder;

TEST_F(FindEdge, ByTheAppPathsKeyThenInTheProgramFilesFolders) {
    constexpr const wchar_t* key = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\msedge.exe";
    // Looks in both the 64-bit and the 32-bit view of the registry. Where Edge is registered for
    // the machine, the steps that expect the program folders to decide are left out.
    const bool machine_has_edge = RegGetValueW(HKEY_LOCAL_MACHINE, key, nullptr, RRF_RT_REG_SZ | RRF_SUBKEY_WOW6464KEY,
                                               nullptr, nullptr, nullptr) == ERROR_SUCCESS ||
                                  RegGetValueW(HKEY_LOCAL_MACHINE, key, nullptr, RRF_RT_REG_SZ | RRF_SUBKEY_WOW6432KEY,
                                               nullptr, nullptr, nullptr) == ERROR_SUCCESS;
    const fs::path x86 = temp_ / "Program Files (x86)";
    const fs::path native = temp_ / "Program Files";
    // Points both variables at empty test folders until the end of the test, so an Edge installed
    // on the machine is not found through them.
    const ScopedVariable x86_variable(L"ProgramFiles(x86)", x86);
    const ScopedVariable native_variable(L"ProgramFiles", native);
    // Creates a small file at the place where Edge would be and returns its path, which the search
    // is expected to give.
    const auto install = [](const fs::path& base) {
        const auto path = base / "Microsoft" / "Edge" / "Application" / "msedge.exe";
        fs::create_directories(path.parent_path());
        std::ofstream(path) << "MZ";
        return path;
    };
    if (!machine_has_edge) {
        EXPECT_FALSE(edge::find_edge());
        const auto in_native = install(native);
        EXPECT_EQ(edge::find_edge(), in_native);
        const auto in_x86 = install(x86);
        // The copy in the native folder is still there, so this shows that the x86 folder is asked
        // first.
        EXPECT_EQ(edge::find_edge(), in_x86);
    }

    // The user's registration comes first; one naming a missing file is passed over.
    const fs::path registered = temp_ / u8"Zoë" / "msedge.exe";
    HKEY opened = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, key, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &opened, nullptr),
              ERROR_SUCCESS);
    // The path is registered in quotes, so the search has to take them off to find the file.
    const std::wstring value = L"\"" + registered.wstring() + L"\"";
    // The size is in bytes and includes the terminating null, hence the 1 added before
    // multiplying.
    RegSetValueExW(opened, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                   static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
    RegCloseKey(opened);
    if (!machine_has_edge) {
        // The registered file does not exist yet, so the search goes on to the x86 folder.
        EXPECT_EQ(edge::find_edge(), install(x86));
    }
    fs::create_directories(registered.parent_path());
    std::ofstream(registered) << "MZ";
    // Now that the file exists the user's key wins, whatever the machine's own registration says.
    EXPECT_EQ(edge::find_edge(), registered);
    // The key lives in the real registry of the user, outside the temporary folder, so it has to
    // be removed here.
    RegDeleteTreeW(HKEY_CURRENT_USER, key);
}

}  // namespace
