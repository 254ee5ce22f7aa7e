// What both platforms share of a child process: its stdout cut into lines, the tail of its stderr,
// running one to its end, and the Windows command line (pure, so tested everywhere).
#include "core/platform/child_process.hpp"

#include <algorithm>
#include <condition_variable>
#include <stop_token>
#include <utility>

namespace wayfold::platform {

namespace {

// A child that writes without ever ending a line does not make the backend hold all of it: past
// this, what it wrote comes as a line of its own.
constexpr std::size_t longest_line = 64 * 1024;

}  // namespace

std::optional<std::string> ChildProcess::read_line() {
    std::size_t searched = 0;
    for (;;) {
        const auto end = pending_.find('\n', searched);
        if (end != std::string::npos && end <= longest_line) {
            std::string line = pending_.substr(0, end);
            pending_.erase(0, end + 1);
            if (!line.empty() && line.back() == '\r') line.pop_back();
            return line;
        }
        if (pending_.size() >= longest_line) {
            std::string line = pending_.substr(0, longest_line);
            pending_.erase(0, longest_line);
            return line;
        }
        searched = pending_.size();
        char buffer[4096];
        const std::size_t got = read_output(buffer, sizeof buffer);
        if (got == 0) {
            if (pending_.empty()) return std::nullopt;
            // The last line, without its line break.
            std::string line = std::exchange(pending_, {});
            if (line.back() == '\r') line.pop_back();
            return line;
        }
        pending_.append(buffer, got);
    }
}

std::size_t ChildProcess::read(char* buffer, std::size_t size) {
    if (pending_.empty()) return read_output(buffer, size);
    const std::size_t given = std::min(size, pending_.size());
    std::copy_n(pending_.data(), given, buffer);
    pending_.erase(0, given);
    return given;
}

void ChildProcess::start_error_reader() {
    try {
        error_reader_ = std::thread([this] { read_error_output(); });
    } catch (...) {
        kill();
        wait();
        throw;
    }
}

void ChildProcess::append_error_output(std::string_view text) {
    std::lock_guard lock(error_mutex_);
    error_output_.append(text);
    // Cut back now and then, not at every write: the last error_output_limit bytes stay.
    if (error_output_.size() > 2 * error_output_limit)
        error_output_.erase(0, error_output_.size() - error_output_limit);
}

std::string ChildProcess::error_output() const {
    std::lock_guard lock(error_mutex_);
    const std::size_t size = std::min(error_output_.size(), error_output_limit);
    return error_output_.substr(error_output_.size() - size);
}

std::optional<std::string> unsafe_start(const std::filesystem::path& program,
                                        const std::vector<std::string>& arguments) {
    const auto& name = program.native();
    if (std::find(name.begin(), name.end(), std::filesystem::path::value_type(0)) != name.end())
        return "the program's name holds a NUL";
    if (!program.is_absolute()) return "the program is not named by its whole path";
    for (const std::string& argument : arguments)
        if (argument.find('\0') != std::string::npos) return "an argument holds a NUL";
    return std::nullopt;
}

ChildResult run_child(const std::filesystem::path& program, const std::vector<std::string>& arguments,
                      std::chrono::milliseconds time_limit, std::size_t output_limit) {
    ChildProcess child(program, arguments);
    ChildResult result;
    std::mutex mutex;
    std::condition_variable_any clock;
    bool timed_out = false;
    // Ends it past the limit, or stops when it ends first (the thread is asked to stop as it goes).
    std::jthread watchdog([&](std::stop_token stop) {
        std::unique_lock lock(mutex);
        clock.wait_for(lock, stop, time_limit, [] { return false; });
        if (stop.stop_requested()) return;
        timed_out = true;
        child.kill();
    });
    // Read to its end even past the limit: a child whose pipe is full would wait forever.
    char buffer[16 * 1024];
    while (const std::size_t got = child.read(buffer, sizeof buffer)) {
        const std::size_t room = output_limit - std::min(output_limit, result.output.size());
        result.output.append(buffer, std::min(got, room));
        if (got > room) result.output_truncated = true;
    }
    result.exit_code = child.wait();
    watchdog.request_stop();
    watchdog.join();
    result.timed_out = timed_out;
    result.error_output = child.error_output();
    return result;
}

namespace {

// Backslashes are literal except before a quote: there each is doubled and the quote escaped; the
// closing quote doubles those at the end.
void append_quoted(std::string& line, std::string_view argument) {
    if (!argument.empty() && argument.find_first_of(" \t\n\v\"") == std::string_view::npos) {
        line += argument;
        return;
    }
    line += '"';
    std::size_t backslashes = 0;
    for (const char c : argument) {
        if (c == '\\') {
            ++backslashes;
            continue;
        }
        line.append(c == '"' ? backslashes * 2 + 1 : backslashes, '\\');
        backslashes = 0;
        line += c;
    }
    line.append(backslashes * 2, '\\');
    line += '"';
}

}  // namespace

std::string windows_command_line(std::string_view program, const std::vector<std::string>& arguments) {
    // The program's name is read up to the next quote, backslashes and all; a Windows path holds
    // no quote.
    std::string line = "\"";
    line += program;
    line += '"';
    for (const auto& argument : arguments) {
        line += ' ';
        append_quoted(line, argument);
    }
    return line;
}

}  // namespace wayfold::platform
