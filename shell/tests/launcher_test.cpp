// The launcher against real helper processes in place of the backend, real files in a
// temporary folder, and the desktop layer in memory.
#include "launcher.hpp"

#include "health_check.hpp"
#include "launch_messages.hpp"
#include "memory_desktop.hpp"
#include "os/errors.hpp"

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <random>
#include <thread>
#ifdef _WIN32
#include "os/windows.hpp"
#else
#include <signal.h>
#endif

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using namespace wayfold::shell;
using wayfold::shell::testing::MemoryDesktop;

namespace {

// Reads through a string and copies its characters as bytes. Binary mode keeps line ends unchanged
// on Windows, which matters because the result is compared with an extracted program.
std::vector<std::byte> read_bytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    const std::string text{std::istreambuf_iterator<char>(in), {}};
    const auto* data = reinterpret_cast<const std::byte*>(text.data());
    return {data, data + text.size()};
}

void write_text(const fs::path& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

[[maybe_unused]] std::string read_text(const fs::path& path) {  // POSIX cases only
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// Binding to port 0 makes the system choose a free port. The probe closes on return, so that the
// backend can bind the number afterwards.
std::uint16_t free_port() {
    boost::asio::io_context context;
    const boost::asio::ip::tcp::acceptor probe(context, {boost::asio::ip::address_v4::loopback(), 0});
    return probe.local_endpoint().port();
}

#ifdef _WIN32
// No handle means that the id names no process that can be opened. Otherwise a process object is
// signalled once the process has ended, and a timeout of 0 asks without waiting.
bool process_gone(long id) {
    const wayfold::os::Handle process(OpenProcess(SYNCHRONIZE, FALSE, static_cast<DWORD>(id)));
    return !process || WaitForSingleObject(process.get(), 0) == WAIT_OBJECT_0;
}
constexpr const char* executable_suffix = ".exe";
#else
// Signal 0 sends nothing and checks that the process exists. A child that has ended but was not
// waited for still exists here, so true also means that the launcher has reaped it.
bool process_gone(long pid) { return kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH; }
constexpr const char* executable_suffix = "";
#endif

fs::path helper(const std::string& mode) {
    return fs::path(SHELL_HELPERS_DIR) / ("shell-fake-backend-" + mode + executable_suffix);
}

// create_directory returns false for a folder that is already there, so the loop draws another
// number until the folder is new. Other failures throw.
fs::path make_temp_folder() {
    std::random_device random;
    for (;;) {
        auto folder = fs::temp_directory_path() / ("wayfold-shell-test-" + std::to_string(random()));
        if (fs::create_directory(folder)) return folder;
    }
}

std::string utf8(const fs::path& path) {
    const std::u8string text = path.u8string();
    return {text.begin(), text.end()};
}

// One shell: a launcher and its application in memory, started at once.
struct Shell {
    std::unique_ptr<MemoryDesktop> app;
    std::unique_ptr<Launcher> launcher;  // after app: joins its workers before app goes

    // The launcher is made first because both callbacks go through it. run() of MemoryDesktop
    // calls setup on this thread and returns when setup does, so a constructed Shell has already
    // been set up.
    explicit Shell(LaunchSettings settings) {
        launcher = std::make_unique<Launcher>(std::move(settings));
        app = std::make_unique<MemoryDesktop>(
            ApplicationDefinition{wayfold_shell_settings(), [this](Application& app) { launcher->setup(app); },
                                  [this](Application& app, Window& window, WindowEvent event) {
                                      launcher->on_window_event(app, window, event);
                                  }});
        app->run();
    }
    // A test that did not close the window has it closed here, so the launcher still gets its
    // destroyed event. The check on alive keeps a window that the test closed itself from sending
    // a second one. The workers are joined while app still exists.
    ~Shell() {
        if (app->seen("main").alive) app->destroy("main");
        launcher->join_workers();
    }
    MemoryDesktop::Seen main() { return app->seen("main"); }
    bool wait_until_shown() { return app->wait_until_shown("main", 20s); }
    // Returns a copy, which a test takes before closing the window: the stored child is empty
    // afterwards, but the copy still knows the process id.
    std::optional<platform::ChildProcess> backend() { return app->state().get<BackendProcess>().child; }
};

// Gives each test its own folder and port, so that neither files nor listeners of one test reach
// the next.
class LauncherTest : public ::testing::Test {
protected:
    void SetUp() override { temp_ = make_temp_folder(); }
    void TearDown() override { fs::remove_all(temp_); }

    // The cache folder is named but not created: SetUp makes only temp_, so the launcher has to
    // make the rest. The default limit of 10 s is well below the 20 s that wait_until_shown
    // allows.
    LaunchSettings settings_for(const std::vector<std::byte>& image, std::chrono::milliseconds limit = 10s) {
        return LaunchSettings{.backend_image = image,
                              .backend_folder = temp_ / "cache" / "wayfold-backend",
                              .port = port_,
                              .time_limit = limit};
    }
    // Counts the lines that the fake backend adds beside its own program, which is the extracted
    // copy in this folder. A log that does not exist yet reads as empty and gives 0.
    int requests_seen() {
        std::ifstream log(temp_ / "cache" / "wayfold-backend" / "requests.log");
        return static_cast<int>(std::count(std::istreambuf_iterator<char>(log), {}, '\n'));
    }

    fs::path temp_;
    std::uint16_t port_ = free_port();
};

class HealthyBackend : public LauncherTest, public ::testing::WithParamInterface<std::string> {};

// One run from extraction to the end of the process, for answers that count as healthy sooner or
// later.
TEST_P(HealthyBackend, NavigatesToItAndEndsItWhenTheWindowGoes) {
    const auto image = read_bytes(helper(GetParam()));
    Shell shell(settings_for(image));
    ASSERT_TRUE(shell.wait_until_shown());
    // The whole list is compared, so a failure page or a second navigation would show up as an
    // extra entry.
    EXPECT_EQ(shell.main().scripts, std::vector{navigation_script(port_)});
    if (GetParam() == "404-then-200") {
        // The helper refuses the first two requests, so a successful navigation needs a third.
        EXPECT_GE(requests_seen(), 3);
    }

    const auto folder = temp_ / "cache" / "wayfold-backend";
    EXPECT_EQ(read_bytes(LaunchSettings{.backend_folder = folder}.backend_file()), image);
#ifndef _WIN32
    // owner_all is mode 0700: neither the group nor others may enter the folder or read and run
    // the program.
    EXPECT_EQ(fs::status(folder).permissions(), fs::perms::owner_all);
    EXPECT_EQ(fs::status(folder / "backend").permissions(), fs::perms::owner_all);
#endif

    // Copied before the window goes, because closing it empties the stored child.
    const auto backend = shell.backend();
    ASSERT_TRUE(backend);
    shell.app->destroy("main");
    // Checked without waiting. destroy() runs the listener on this thread, so the process must
    // have ended by the time the listener returns.
    EXPECT_TRUE(process_gone(backend->id()));
    EXPECT_FALSE(shell.backend());
}

INSTANTIATE_TEST_SUITE_P(Answers, HealthyBackend, ::testing::Values("200", "204", "404-then-200"),
                         [](const auto& info) {
                             // GoogleTest accepts letters, digits and underscores in these names,
                             // so the mode with hyphens is spelled anew.
                             return info.param == "404-then-200" ? "404Then200" : "Status" + info.param;
                         });

class UnhealthyBackend : public LauncherTest, public ::testing::WithParamInterface<std::string> {};

TEST_P(UnhealthyBackend, ShowsTheFailurePageAfterTheTimeLimit) {
    const auto limit = 1500ms;
    // Taken before the launcher exists, so the measured time includes the launcher's own wait and
    // cannot come out shorter than the limit.
    const auto started = std::chrono::steady_clock::now();
    Shell shell(settings_for(read_bytes(helper(GetParam())), limit));
    ASSERT_TRUE(shell.wait_until_shown());
    EXPECT_GE(std::chrono::steady_clock::now() - started, limit);
    // The same message is expected for a backend that answers 500, one that never answers and one
    // that has already exited.
    EXPECT_EQ(shell.main().scripts, std::vector{failure_page_script(not_healthy_message(port_))});
    if (GetParam() == "500") {
        // One 500 must not end the polling; at least a second request has to follow within 1.5 s.
        EXPECT_GE(requests_seen(), 2);
    }

    // A backend that ended on its own (or never answers) still leaves the shell cleanly.
    const auto backend = shell.backend();
    // The child stays in the state even after the failure page, also when the process ended by
    // itself, so that closing the window can still clean up after it.
    ASSERT_TRUE(backend);
    shell.app->destroy("main");
    EXPECT_TRUE(process_gone(backend->id()));
}

INSTANTIATE_TEST_SUITE_P(Answers, UnhealthyBackend, ::testing::Values("500", "silent", "exit"),
                         [](const auto& info) { return info.param == "500" ? "Status500" : info.param; });

TEST_F(LauncherTest, ClosingWhilePollingEndsTheBackendAndShowsNothing) {
    // The silent helper logs the request and then holds the connection, so the loop below ends
    // while the watcher has a request open. The limit of 30 s keeps the time limit itself from
    // ending the wait.
    Shell shell(settings_for(read_bytes(helper("silent")), 30s));
    while (requests_seen() == 0) std::this_thread::sleep_for(20ms);  // the watcher is polling
    const auto backend = shell.backend();
    ASSERT_TRUE(backend);

    shell.app->destroy("main");
    EXPECT_TRUE(process_gone(backend->id()));
    // The clock starts after destroy(), so what is measured is how long the watcher needs to
    // notice the close.
    const auto closed = std::chrono::steady_clock::now();
    shell.launcher->join_workers();
    // Within one attempt (1 s), far from the 30 s limit.
    EXPECT_LT(std::chrono::steady_clock::now() - closed, 5s);
    // MemoryDesktop drops calls for a destroyed window, so these two show that nothing reached the
    // window while it was open.
    EXPECT_TRUE(shell.main().scripts.empty());
    EXPECT_FALSE(shell.main().shown);
}

// The file is written without trouble and starting it is what fails, so the message must name the
// path. The folder name holds characters that are special in the script string or in the HTML.
TEST_F(LauncherTest, ABackendThatCannotStartIsReportedWithItsPathAndQuotesIntact) {
    const std::string not_a_program = "This file is no program.\n";
    // The end pointer comes from size(), so the terminating null is not part of the image.
    const std::vector<std::byte> image(reinterpret_cast<const std::byte*>(not_a_program.data()),
                                       reinterpret_cast<const std::byte*>(not_a_program.data() + not_a_program.size()));
    auto settings = settings_for(image);
#ifdef _WIN32
    // Windows paths hold backslashes, and non-ASCII names must survive the wide calls.
    settings.backend_folder = temp_ / u8"it's é & a folder" / "wayfold-backend";
    const std::error_code exec_error{ERROR_BAD_EXE_FORMAT, std::system_category()};
    // The apostrophe gets a backslash for the script string, & becomes &amp; for the HTML, and the
    // path's backslash is doubled.
    const std::string shown = "it\\'s é &amp; a folder\\\\wayfold-backend";
#else
    settings.backend_folder = temp_ / "it's a \\ \"folder\"" / "wayfold-backend";
    const std::error_code exec_error{ENOEXEC, std::system_category()};
    // Three changes to the folder name above: ' becomes \', one backslash becomes two, and each
    // double quote becomes &quot;.
    const std::string shown = "it\\'s a \\\\ &quot;folder&quot;";
    EXPECT_EQ(wayfold::os::error_text(exec_error), "Exec format error (os error 8)");
#endif
    Shell shell(settings);
    ASSERT_TRUE(shell.wait_until_shown());

    // The message is put together by hand here, then compared with launch_failed_message and with
    // what the page received. The page is thus checked against text that does not come from the
    // function under test.
    const std::string message =
        "Could not launch backend at " + utf8(settings.backend_file()) + ": " + wayfold::os::error_text(exec_error);
    EXPECT_EQ(launch_failed_message(settings.backend_file(), exec_error), message);
    // An ASSERT, because the next line reads scripts[0].
    ASSERT_EQ(shell.main().scripts, std::vector{failure_page_script(message)});
    EXPECT_NE(shell.main().scripts[0].find(shown), std::string::npos) << shell.main().scripts[0];
    EXPECT_FALSE(shell.backend());
}

TEST_F(LauncherTest, AFileLeftFromAnEarlierRunIsReplaced) {
    const auto folder = temp_ / "cache" / "wayfold-backend";
    fs::create_directories(folder);
    const auto image = read_bytes(helper("200"));
    const auto settings = settings_for(image);
    // 4 << 20 is 4 MiB of filler. If the old file were overwritten without being cut to length, a
    // leftover tail would fail the comparison with the image.
    write_text(settings.backend_file(), std::string(4 << 20, 'x'));
#ifndef _WIN32
    // Mode 0640, without the execute bit: the launcher must set the permissions of a file it finds
    // as well as those of a file it creates.
    fs::permissions(folder / "backend", fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
#endif

    Shell shell(settings);
    ASSERT_TRUE(shell.wait_until_shown());
    EXPECT_EQ(shell.main().scripts, std::vector{navigation_script(port_)});
    EXPECT_EQ(read_bytes(settings.backend_file()), image);
#ifndef _WIN32
    EXPECT_EQ(fs::status(folder / "backend").permissions(), fs::perms::owner_all);
#endif
}

// Both shells use the same folder, so the second tries to write the program that the first is
// running. Linux refuses that with ETXTBSY and Windows with a sharing violation.
TEST_F(LauncherTest, ASecondShellReportsTheBusyFileAndLeavesTheFirstAlone) {
    const auto image = read_bytes(helper("200"));
    Shell first(settings_for(image));
    ASSERT_TRUE(first.wait_until_shown());
    const auto first_backend = first.backend();
    ASSERT_TRUE(first_backend);

    Shell second(settings_for(image));
    ASSERT_TRUE(second.wait_until_shown());
#ifdef _WIN32
    const std::error_code busy{ERROR_SHARING_VIOLATION, std::system_category()};
#else
    const std::error_code busy{ETXTBSY, std::system_category()};
#endif
    // The launch stops at the extraction, so the second shell has no child that closing its window
    // could end.
    EXPECT_EQ(second.main().scripts, std::vector{failure_page_script(extraction_failed_message(busy))});
    EXPECT_FALSE(second.backend());

    second.app->destroy("main");
    // Closing the second shell must leave the first one's process running, and the next line asks
    // it over HTTP as well.
    EXPECT_FALSE(process_gone(first_backend->id()));
    EXPECT_TRUE(HealthCheck(port_, 1s).healthy());
}

#ifndef _WIN32
// Puts a symbolic link first where the program file goes, then where its folder goes. Both must
// fail the extraction, with the link's target unchanged.
TEST_F(LauncherTest, APlantedLinkIsRefusedNotFollowed) {
    const auto folder = temp_ / "cache" / "wayfold-backend";
    const auto target = temp_ / "precious";
    write_text(target, "keep me");
    struct Case {
        const char* name;
        fs::path link;
        fs::path to;
        const char* error;
    };
    // In the first case the folder is real and its file is a link to precious; in the second the
    // folder itself is a link to temp_.
    for (const auto& [name, link, to, error] :
         {Case{"file", folder / "backend", target, "Too many levels of symbolic links (os error 40)"},
          Case{"folder", folder, temp_, "Not a directory (os error 20)"}}) {
        SCOPED_TRACE(name);
        // remove_all deletes a link and not what it points to, so precious outlives the first
        // case.
        fs::remove_all(temp_ / "cache");
        fs::create_directories(temp_ / "cache");
        fs::create_directories(folder.parent_path());
        // Made for the file case alone: in the folder case the link takes this path, and
        // create_symlink fails on a path that exists.
        if (name == std::string_view("file")) fs::create_directories(folder);
        fs::create_symlink(to, link);

        Shell shell(settings_for(read_bytes(helper("200"))));
        ASSERT_TRUE(shell.wait_until_shown());
        EXPECT_EQ(shell.main().scripts,
                  std::vector{failure_page_script(std::string("Failed to extract backend: ") + error)});
        EXPECT_FALSE(shell.backend());
        EXPECT_EQ(read_text(target), "keep me");
        // Following the folder link would have put the program here, directly in temp_.
        EXPECT_FALSE(fs::exists(temp_ / "backend"));
    }
}

#endif

}  // namespace
