// ChildProcess against real children: the tests' helper program (child_helper.cpp, which says
// what its arguments do) and, where one is found, ffmpeg.
#include "core/platform/child_process.hpp"

#include "child_helper.hpp"
#include "core/platform/process.hpp"
#include "media_clips.hpp"
#include "temp_dir.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#ifdef _WIN32
#include "os/windows.hpp"

#include <stdlib.h>
#else
#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <netinet/in.h>
#endif

namespace {

namespace fs = std::filesystem;
using wayfold::platform::ChildProcess;
using wayfold::platform::find_on_path;
using wayfold::platform::run_child;

// Under Wine the build machine's path, "/work/...": absolute() puts the current drive before it.
fs::path helper() { return fs::absolute(WAYFOLD_CHILD_HELPER); }

std::string utf8(const fs::path& path) {
    const std::u8string text = path.u8string();
    return {text.begin(), text.end()};
}

std::vector<std::string> all_lines(ChildProcess& child) {
    std::vector<std::string> lines;
    while (auto line = child.read_line()) lines.push_back(std::move(*line));
    return lines;
}

// The helper's stream of the alphabet, from `offset` on.
std::string alphabet_run(std::size_t offset, std::size_t size) {
    std::string text(size, '\0');
    for (std::size_t i = 0; i < size; ++i) text[i] = static_cast<char>('a' + (offset + i) % 26);
    return text;
}

void set_environment(const char* name, const std::string& value) {
#ifdef _WIN32
    ::SetEnvironmentVariableW(wayfold::os::to_wide(name).c_str(), wayfold::os::to_wide(value).c_str());
#else
    ::setenv(name, value.c_str(), 1);
#endif
}

// PATH for the length of a test.
class ScopedPath {
public:
    explicit ScopedPath(const std::string& value) : saved_(wayfold::platform::environment("PATH").value_or("")) {
        set_environment("PATH", value);
    }
    ~ScopedPath() { set_environment("PATH", saved_); }

private:
    std::string saved_;
};

#ifdef _WIN32
constexpr char path_separator = ';';
const std::string program_suffix = ".exe";
#else
constexpr char path_separator = ':';
const std::string program_suffix;
#endif

// A program there that the system would run.
void make_program(const fs::path& path) {
    fs::create_directories(path.parent_path());
    fs::copy_file(helper(), path);
#ifndef _WIN32
    fs::permissions(path, fs::perms::owner_all);
#endif
}

TEST(ChildProcess, ReadsStdoutLineByLine) {
    struct Case {
        std::vector<std::string> arguments;
        std::vector<std::string> lines;
    };
    const std::string long_line(200000, 'x');
    const Case cases[] = {
        {{"out", "one", "out", "two", "out", "three"}, {"one", "two", "three"}},
        {{"crlf", "one", "crlf", "two"}, {"one", "two"}},
        {{"out", "", "crlf", "", "out", "after"}, {"", "", "after"}},
        // A carriage return inside a line is the line's own.
        {{"out", "a\rb"}, {"a\rb"}},
        // The last line needs no line break.
        {{"out", "first", "raw", "last"}, {"first", "last"}},
        {{"raw", "half", "sleep", "50", "raw", " and half", "crlf", ""}, {"half and half"}},
        // A line without end is handed out in pieces, not held whole.
        {{"spew-out", "200000"},
         {alphabet_run(0, 65536), alphabet_run(65536, 65536), alphabet_run(131072, 65536), alphabet_run(196608, 3392)}},
        {{"exit", "0"}, {}},
    };
    for (const auto& c : cases) {
        ChildProcess child(helper(), c.arguments);
        EXPECT_EQ(all_lines(child), c.lines) << c.arguments[0] << " " << c.arguments[1];
        EXPECT_EQ(child.wait(), 0);
    }
}

TEST(ChildProcess, AnswersTheExitCode) {
    for (const int code : {0, 1, 3, 42, 255}) {
        ChildProcess child(helper(), {"out", "x", "exit", std::to_string(code)});
        EXPECT_EQ(all_lines(child), std::vector<std::string>{"x"});
        EXPECT_EQ(child.wait(), code);
        // Asked again, and after a kill that comes too late: the same answer.
        child.kill();
        EXPECT_EQ(child.wait(), code);
    }
}

TEST(ChildProcess, ProgramThatCannotStartIsNamedInTheError) {
    TempDir temp;
    const fs::path text_file = temp.path() / ("notes" + program_suffix);
    write_file(text_file, "not a program\n");
#ifndef _WIN32
    // Executable but no program: no shell is asked to run it as a script.
    const fs::path no_program = temp.path() / "script";
    write_file(no_program, "touch ran\n");
    fs::permissions(no_program, fs::perms::owner_all);
#else
    const fs::path no_program = temp.path() / "run.bat";
    write_file(no_program, "echo ran > ran\r\n");
#endif
    const fs::path cases[] = {temp.path() / ("no-such-program" + program_suffix), temp.path(), text_file, no_program};
    for (const auto& program : cases) {
        try {
            ChildProcess child(program, {"out", "started"});
            ADD_FAILURE() << "started " << program << ": " << child.read_line().value_or("(nothing)");
        } catch (const std::system_error& error) {
            EXPECT_NE(std::string(error.what()).find(utf8(program)), std::string::npos) << error.what();
        }
    }
    EXPECT_FALSE(fs::exists(temp.path() / "ran"));
}

// What the system would read otherwise than it is written: a program found from the working
// folder, or a name or argument cut at a NUL.
TEST(ChildProcess, RefusesAStartTheSystemWouldReadOtherwise) {
    const struct {
        fs::path program;
        std::vector<std::string> arguments;
        std::string why;
    } cases[] = {
        {fs::path("wayfold-child-helper"), {"out", "x"}, "the program is not named by its whole path"},
        {helper(), {"out", std::string("a\0b", 3)}, "an argument holds a NUL"},
    };
    for (const auto& c : cases) {
        try {
            ChildProcess child(c.program, c.arguments);
            ADD_FAILURE() << "started " << c.program;
        } catch (const std::system_error& error) {
            EXPECT_NE(std::string(error.what()).find(c.why), std::string::npos) << error.what();
        }
    }
}

TEST(ChildProcess, HandsArgumentsOverByteForByte) {
    std::vector<std::string> arguments = {
        "plain",
        "with space",
        "",
        " leading and trailing ",
        "tab\there",
        "new\nline",
        "a \"quoted\" word",
        "\"",
        "\\",
        "trailing backslash\\",
        "trailing backslashes\\\\",
        "C:\\Program Files\\",
        "backslash before quote\\\"",
        "\\\\\"\\\\",
        "file:C:\\Movies\\Heat (1995)\\Heat.mkv",
        "-vf scale=-2:720,format=yuv420p",
        // Text a shell would act on, here only text.
        "$(touch ran) `touch ran` ; touch ran & | > ran",
        "%PATH% ^& !x! *?[]~",
        "Amélie · 東京物語 · Ωmega 🎬",
    };
#ifndef _WIN32
    arguments.push_back("\xff\xfe bytes that are no UTF-8");
#endif
    std::vector<std::string> command = {"args"};
    command.insert(command.end(), arguments.begin(), arguments.end());
    ChildProcess child(helper(), command);
    std::vector<std::string> expected;
    for (const auto& argument : arguments) expected.push_back(hex(argument));
    EXPECT_EQ(all_lines(child), expected);
    EXPECT_EQ(child.wait(), 0);
}

TEST(ChildProcess, WindowsCommandLineQuoting) {
    struct Case {
        const char* argument;
        const char* quoted;
    };
    const Case cases[] = {
        {"plain", "plain"},           {"", "\"\""},       {"with space", "\"with space\""},     {"a\\b", "a\\b"},
        {"a\\\"b", "\"a\\\\\\\"b\""}, {"end\\", "end\\"}, {"end space\\", "\"end space\\\\\""}, {"q\"", "\"q\\\"\""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(wayfold::platform::windows_command_line("C:\\Tools\\ffmpeg.exe", {c.argument}),
                  std::string("\"C:\\Tools\\ffmpeg.exe\" ") + c.quoted)
            << c.argument;
    }
}

TEST(ChildProcess, KillFromAnotherThreadEndsReadLine) {
    ChildProcess child(helper(), {"out", "ready", "sleep", "600000", "out", "too late"});
    ASSERT_EQ(child.read_line(), "ready");
    std::atomic<bool> reading{false};
    std::optional<std::string> after_kill = "(not answered)";
    std::thread reader([&] {
        reading = true;
        after_kill = child.read_line();
    });
    while (!reading) std::this_thread::yield();
    // Most likely inside read_line by now; either way it must answer nullopt.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    child.kill();
    reader.join();
    EXPECT_EQ(after_kill, std::nullopt);
    EXPECT_EQ(child.wait(), ChildProcess::killed_exit_code);
    EXPECT_EQ(child.read_line(), std::nullopt);
}

TEST(ChildProcess, DestroyingARunningChildEndsIt) {
    // Were it waited for without a kill, this would take ten minutes.
    ChildProcess child(helper(), {"out", "ready", "sleep", "600000"});
    EXPECT_EQ(child.read_line(), "ready");
}

TEST(ChildProcess, StartedChildOutlivesTheThreadThatStartedIt) {
    std::unique_ptr<ChildProcess> child;
    std::thread([&] {
        child = std::make_unique<ChildProcess>(helper(), std::vector<std::string>{"sleep", "500", "out", "alive"});
    }).join();
    EXPECT_EQ(all_lines(*child), std::vector<std::string>{"alive"});
    EXPECT_EQ(child->wait(), 0);
}

TEST(ChildProcess, KeepsTheTailOfAFloodOfStderr) {
    // Ten times what a pipe holds and more: were stderr not read as it came, the child would stop.
    const std::size_t flood = 10 << 20;
    ChildProcess child(helper(), {"spew-err", std::to_string(flood), "out", "done"});
    EXPECT_EQ(all_lines(child), std::vector<std::string>{"done"});
    EXPECT_EQ(child.wait(), 0);
    const std::string kept = child.error_output();
    EXPECT_EQ(kept.size(), ChildProcess::error_output_limit);
    EXPECT_TRUE(kept == alphabet_run(flood - ChildProcess::error_output_limit, ChildProcess::error_output_limit));

    ChildProcess quiet(helper(), {"err", "first ", "sleep", "20", "err", "second", "exit", "1"});
    EXPECT_EQ(quiet.wait(), 1);
    EXPECT_EQ(quiet.error_output(), "first second");
}

TEST(ChildProcess, StdinIsTheNullDevice) {
    // Were it the test's own stdin, the read could wait for ever.
    ChildProcess child(helper(), {"stdin"});
    EXPECT_EQ(all_lines(child), std::vector<std::string>{"stdin 0"});
    EXPECT_EQ(child.wait(), 0);
}

TEST(ChildProcessRun, RunsToTheEndWithinItsLimits) {
    struct Case {
        const char* name;
        std::vector<std::string> arguments;
        std::chrono::milliseconds time_limit;
        std::size_t output_limit;
        int exit_code;
        std::string output;
        std::string error_output;
        bool timed_out;
        bool truncated;
    };
    const auto minute = std::chrono::minutes(1);
    const Case cases[] = {
        {"whole output", {"out", "a", "crlf", "b", "raw", "c"}, minute, 1 << 20, 0, "a\nb\r\nc", "", false, false},
        {"stderr and exit code",
         {"err", "oops", "out", "x", "exit", "2"},
         minute,
         1 << 20,
         2,
         "x\n",
         "oops",
         false,
         false},
        {"killed past the time limit",
         {"out", "started", "sleep", "600000"},
         std::chrono::milliseconds(300),
         1 << 20,
         ChildProcess::killed_exit_code,
         "started\n",
         "",
         true,
         false},
        // Past the limit the rest is read and dropped: the child runs to its end.
        {"output past the limit",
         {"spew-out", "1000000", "exit", "5"},
         minute,
         1000,
         5,
         alphabet_run(0, 1000),
         "",
         false,
         true},
    };
    for (const auto& c : cases) {
        const auto result = run_child(helper(), c.arguments, c.time_limit, c.output_limit);
        EXPECT_EQ(result.exit_code, c.exit_code) << c.name;
        EXPECT_EQ(result.output, c.output) << c.name;
        EXPECT_EQ(result.error_output, c.error_output) << c.name;
        EXPECT_EQ(result.timed_out, c.timed_out) << c.name;
        EXPECT_EQ(result.output_truncated, c.truncated) << c.name;
    }
    EXPECT_THROW(run_child(helper().parent_path() / "no-such-program", {}, minute), std::system_error);
}

TEST(ChildProcessPath, FindsProgramsInTheFoldersOfPath) {
    TempDir temp;
    const fs::path first = temp.path() / "first", second = temp.path() / "second";
    fs::create_directories(first);
    make_program(second / ("wayfold-probe" + program_suffix));
    // Named so but nothing the system runs: passed over.
    fs::create_directories(first / ("wayfold-dir" + program_suffix));
    make_program(second / ("wayfold-dir" + program_suffix));
#ifdef _WIN32
    write_file(first / "wayfold-probe.bat", "@echo off\r\n");
    write_file(first / "wayfold-probe.cmd", "@echo off\r\n");
#else
    write_file(first / "wayfold-probe", "#!/bin/sh\n");  // not executable
#endif
    const ScopedPath path(utf8(temp.path() / "missing") + path_separator + utf8(first) + path_separator + utf8(second));
    EXPECT_EQ(find_on_path("wayfold-probe"), second / ("wayfold-probe" + program_suffix));
    EXPECT_EQ(find_on_path("wayfold-dir"), second / ("wayfold-dir" + program_suffix));
#ifdef _WIN32
    EXPECT_EQ(find_on_path("wayfold-probe.exe"), second / "wayfold-probe.exe");
    EXPECT_EQ(find_on_path("wayfold-probe.bat"), std::nullopt);
#endif
    EXPECT_EQ(find_on_path("wayfold-absent"), std::nullopt);
    EXPECT_EQ(find_on_path(""), std::nullopt);
    // A path is no name to look up.
    EXPECT_EQ(find_on_path("second/wayfold-probe"), std::nullopt);
    EXPECT_EQ(find_on_path(utf8(second / "wayfold-probe")), std::nullopt);
}

TEST(ChildProcessPath, NeverLooksInTheWorkingFolder) {
    TempDir temp;
    make_program(temp.path() / ("wayfold-probe" + program_suffix));
    make_program(temp.path() / "bin" / ("wayfold-probe" + program_suffix));
    const fs::path before = fs::current_path();
    fs::current_path(temp.path());
    {
        // An empty entry, ".", and a relative folder all mean the working folder.
        const std::string separator(1, path_separator);
        const ScopedPath path(separator + "." + separator + "bin" + separator);
        EXPECT_EQ(find_on_path("wayfold-probe"), std::nullopt);
    }
    fs::current_path(before);
}

#ifdef _WIN32
TEST(ChildProcessPath, TakesQuotedFolders) {
    TempDir temp;
    const fs::path folder = temp.path() / "with;semicolon";
    make_program(folder / "wayfold-probe.exe");
    const ScopedPath path(utf8(temp.path()) + ";\"" + utf8(folder) + "\";" + utf8(temp.path()));
    EXPECT_EQ(find_on_path("wayfold-probe"), folder / "wayfold-probe.exe");
}
#endif

#ifdef _WIN32
TEST(ChildProcess, InheritsNoHandleOfTheBackend) {
    // Inheritable, as Winsock makes sockets and careless code files: still not the child's.
    TempDir temp;
    SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    const wayfold::os::Handle file(::CreateFileW((temp.path() / "wayfold-backend-log").c_str(), GENERIC_WRITE,
                                                 wayfold::os::SHARE_ALL, &inheritable, CREATE_ALWAYS, 0, nullptr));
    ASSERT_TRUE(file.valid());
    const auto number = std::to_string(reinterpret_cast<std::uintptr_t>(file.get()));
    ChildProcess child(helper(), {"handle", number});
    const auto lines = all_lines(child);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].find("wayfold-backend-log"), std::string::npos) << lines[0];
    EXPECT_EQ(child.wait(), 0);
}
#else
TEST(ChildProcess, InheritsNoDescriptorOfTheBackend) {
    // As careless code would leave them: neither marked to close on exec.
    TempDir temp;
    const int file = ::open((temp.path() / "log").c_str(), O_WRONLY | O_CREAT, 0600);
    const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(::listen(listener, 1), 0);
    ChildProcess child(helper(), {"fds", "out", "end"});
    EXPECT_EQ(all_lines(child), std::vector<std::string>{"end"});
    EXPECT_EQ(child.wait(), 0);
    ::close(file);
    ::close(listener);
}

TEST(ChildProcess, StartsWithTheDefaultSignals) {
    // A server ignores SIGPIPE; ffmpeg should not inherit that, nor a blocked signal.
    struct sigaction ignore {
    }, saved{};
    ignore.sa_handler = SIG_IGN;
    ::sigaction(SIGPIPE, &ignore, &saved);
    sigset_t usr1, saved_mask;
    sigemptyset(&usr1);
    sigaddset(&usr1, SIGUSR1);
    ::pthread_sigmask(SIG_BLOCK, &usr1, &saved_mask);
    ChildProcess child(helper(), {"signals"});
    const auto lines = all_lines(child);
    ::sigaction(SIGPIPE, &saved, nullptr);
    ::pthread_sigmask(SIG_SETMASK, &saved_mask, nullptr);
    EXPECT_EQ(lines, (std::vector<std::string>{"SigBlk:\t0000000000000000", "SigIgn:\t0000000000000000"}));
    EXPECT_EQ(child.wait(), 0);
}
#endif

// Ends the process as SIGKILL or a crash would, with no clean-up of its own.
void kill_outright(long id) {
#ifdef _WIN32
    const wayfold::os::Handle process(::OpenProcess(PROCESS_TERMINATE, FALSE, static_cast<DWORD>(id)));
    ASSERT_TRUE(process.valid());
    ASSERT_TRUE(::TerminateProcess(process.get(), 9));
#else
    ASSERT_EQ(::kill(static_cast<pid_t>(id), SIGKILL), 0);
#endif
}

// A process this test did not start, watched for its end. On Linux this process is made the
// subreaper that orphans go to, so that it can reap them and see how they ended.
class Orphan {
public:
    explicit Orphan(long id) : id_(id) {
#ifdef _WIN32
        process_ = wayfold::os::Handle(::OpenProcess(SYNCHRONIZE, FALSE, static_cast<DWORD>(id)));
#else
        ::prctl(PR_SET_CHILD_SUBREAPER, 1);
#endif
    }
    ~Orphan() {
#ifndef _WIN32
        ::prctl(PR_SET_CHILD_SUBREAPER, 0);
#endif
    }
    bool found() const {
#ifdef _WIN32
        return process_.valid();
#else
        return ::kill(static_cast<pid_t>(id_), 0) == 0;
#endif
    }
    // Whether it ends, killed, within a minute; if not it is killed now.
    bool ends_soon() const {
#ifdef _WIN32
        if (::WaitForSingleObject(process_.get(), 60000) == WAIT_OBJECT_0) return true;
        ::TerminateProcess(process_.get(), 1);
        return false;
#else
        for (int tries = 0; tries < 6000; ++tries) {
            int status = 0;
            const pid_t got = ::waitpid(static_cast<pid_t>(id_), &status, WNOHANG);
            if (got == id_) return WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
            // Not ours until the process that started it has ended.
            if (got < 0 && errno != ECHILD) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        ::kill(static_cast<pid_t>(id_), SIGKILL);
        return false;
#endif
    }

private:
    long id_;
#ifdef _WIN32
    wayfold::os::Handle process_;
#endif
};

// The number after `prefix` in a line the helper wrote.
long announced_id(const std::optional<std::string>& line, std::string_view prefix) {
    if (!line || line->rfind(prefix, 0) != 0) return -1;
    return std::stol(line->substr(prefix.size()));
}

TEST(ChildProcess, BackendKilledOutrightLeavesNoChild) {
    // A backend-like middle process that starts its own child through ChildProcess.
    ChildProcess middle(helper(), {"spawn", "out", "up", "sleep", "600000"});
    const long grandchild = announced_id(middle.read_line(), "child ");
    ASSERT_GT(grandchild, 0);
    const Orphan orphan(grandchild);
    ASSERT_TRUE(orphan.found());
    ASSERT_EQ(middle.read_line(), "up");
    kill_outright(middle.id());
    // Before the middle is reaped: wait() would end the grandchild itself on Windows, where it is
    // in our job too.
    EXPECT_TRUE(orphan.ends_soon()) << "pid " << grandchild << " outlived the process that started it";
    EXPECT_NE(middle.wait(), 0);
}

#ifndef _WIN32
TEST(ChildProcess, KillEndsWhatTheChildStarted) {
    // The grandchild is forked plainly, and holds the child's stdout as its own.
    ChildProcess child(helper(), {"fork-sleep", "600000", "sleep", "600000"});
    const long grandchild = announced_id(child.read_line(), "grandchild ");
    ASSERT_GT(grandchild, 0);
    const Orphan orphan(grandchild);
    child.kill();
    EXPECT_EQ(child.read_line(), std::nullopt);
    EXPECT_EQ(child.wait(), ChildProcess::killed_exit_code);
    EXPECT_TRUE(orphan.ends_soon()) << "pid " << grandchild << " outlived the kill";
}
#endif

class ChildProcessFfmpeg : public ::testing::Test {
protected:
    void SetUp() override {
        const auto found = test_ffmpeg();
        if (!found) GTEST_SKIP() << "no ffmpeg: set WAYFOLD_TEST_FFMPEG or put ffmpeg on the PATH";
        ffmpeg_ = *found;
    }
    fs::path ffmpeg_;
};

TEST_F(ChildProcessFfmpeg, ReportsItsVersion) {
    const auto result = run_child(ffmpeg_, {"-hide_banner", "-version"}, std::chrono::minutes(2));
    EXPECT_EQ(result.exit_code, 0) << result.error_output;
    EXPECT_EQ(result.output.rfind("ffmpeg version ", 0), 0u) << result.output;
}

TEST_F(ChildProcessFfmpeg, EncodesOneSecondAndReportsProgress) {
    const auto ffprobe = test_ffprobe(ffmpeg_);
    ASSERT_TRUE(ffprobe) << "ffmpeg at " << ffmpeg_ << " but no ffprobe";
    TempDir temp;
    // The name goes to ffmpeg as UTF-8 on every platform.
    const fs::path output = temp.path() / fs::path(u8"Amélie (2001) · 東京.mp4");
    const auto started = std::chrono::steady_clock::now();
    ChildProcess encode(ffmpeg_, {"-hide_banner", "-nostdin", "-nostats", "-y", "-f", "lavfi", "-i",
                                  "testsrc2=size=320x240:rate=10:duration=1", "-c:v", "libx264", "-progress", "pipe:1",
                                  "-f", "mp4", "file:" + utf8(output)});
    std::vector<std::string> progress;
    std::string frames;
    while (const auto line = encode.read_line()) {
        if (line->rfind("progress=", 0) == 0) progress.push_back(line->substr(9));
        if (line->rfind("frame=", 0) == 0) frames = line->substr(6);
    }
    ASSERT_EQ(encode.wait(), 0) << encode.error_output();
    const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started);
    std::cout << "ffmpeg: the one-second encode took " << took.count() << " ms" << std::endl;
    RecordProperty("encode_ms", std::to_string(took.count()));
    ASSERT_FALSE(progress.empty());
    EXPECT_EQ(progress.back(), "end");
    EXPECT_EQ(frames, "10");

    const auto probe = run_child(
        *ffprobe,
        {"-v", "error", "-show_entries", "stream=codec_name,codec_type", "-of", "csv=p=0", "file:" + utf8(output)},
        std::chrono::minutes(2));
    EXPECT_EQ(probe.exit_code, 0) << probe.error_output;
    std::string streams = probe.output;
    std::erase(streams, '\r');
    EXPECT_EQ(streams, "h264,video\n") << probe.error_output;
}

}  // namespace
