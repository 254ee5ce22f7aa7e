#include "core/logging.hpp"

#include <spdlog/pattern_formatter.h>
#include <spdlog/sinks/rotating_file_sink.h>
#include <spdlog/sinks/stdout_sinks.h>
#include <spdlog/spdlog.h>

#include <mutex>
#include <vector>

namespace wayfold {
namespace {

// spdlog's own level names are lower case and say "warning" as "warning" only in full form;
// the log format wants DEBUG, INFO, WARNING, ERROR, CRITICAL.
class LevelName final : public spdlog::custom_flag_formatter {
public:
    void format(const spdlog::details::log_msg& msg, const std::tm&, spdlog::memory_buf_t& dest) override {
        static constexpr std::string_view names[] = {"DEBUG", "DEBUG",    "INFO",  "WARNING",
                                                     "ERROR", "CRITICAL", "NOTSET"};
        const auto name = names[static_cast<int>(msg.level)];
        dest.append(name.data(), name.data() + name.size());
    }
    std::unique_ptr<custom_flag_formatter> clone() const override { return std::make_unique<LevelName>(); }
};

// The message with every control character escaped, so that no logged value (a label, a path, a
// host from a request) can end its line and plant one of its own.
class EscapedMessage final : public spdlog::custom_flag_formatter {
public:
    void format(const spdlog::details::log_msg& msg, const std::tm&, spdlog::memory_buf_t& dest) override {
        const std::string_view text(msg.payload.data(), msg.payload.size());
        std::size_t plain = 0;
        for (std::size_t i = 0; i < text.size(); ++i) {
            const auto byte = static_cast<unsigned char>(text[i]);
            if (byte >= 0x20 && byte != 0x7f) continue;
            dest.append(text.data() + plain, text.data() + i);
            append_escape(byte, dest);
            plain = i + 1;
        }
        dest.append(text.data() + plain, text.data() + text.size());
    }
    std::unique_ptr<custom_flag_formatter> clone() const override { return std::make_unique<EscapedMessage>(); }

private:
    static void append_escape(unsigned char byte, spdlog::memory_buf_t& dest) {
        std::string_view named;
        switch (byte) {
            case '\n': named = "\\n"; break;
            case '\r': named = "\\r"; break;
            case '\t': named = "\\t"; break;
            case '\0': named = "\\0"; break;
            default: break;
        }
        if (!named.empty()) {
            dest.append(named.data(), named.data() + named.size());
            return;
        }
        static constexpr char digits[] = "0123456789abcdef";
        const char hex[] = {'\\', 'x', digits[byte >> 4], digits[byte & 0xf]};
        dest.append(hex, hex + sizeof hex);
    }
};

std::unique_ptr<spdlog::formatter> make_formatter() {
    auto formatter = std::make_unique<spdlog::pattern_formatter>();
    formatter->add_flag<LevelName>('*').add_flag<EscapedMessage>('&').set_pattern("%Y-%m-%d %H:%M:%S,%e [%*] %n: %&");
    return formatter;
}

std::mutex sinks_mutex;
std::vector<spdlog::sink_ptr>& sinks() {
    static std::vector<spdlog::sink_ptr> list{std::make_shared<spdlog::sinks::stderr_sink_mt>()};
    return list;
}

void apply(spdlog::logger& log) {
    log.sinks() = sinks();
    log.set_formatter(make_formatter());
    log.set_level(spdlog::level::debug);
    log.flush_on(spdlog::level::trace);
}

}  // namespace

void configure_logging(const std::filesystem::path& log_file) {
    // The native form: wide on Windows, where spdlog opens files by their wide names. Rotated, so
    // that neither a long run nor a hostile request can grow it without bound: app.log, then
    // app.1.log and app.2.log.
    auto file =
        std::make_shared<spdlog::sinks::rotating_file_sink_mt>(log_file.native(), LOG_FILE_BYTES, LOG_FILES - 1);
    std::lock_guard lock(sinks_mutex);
    sinks() = {file, std::make_shared<spdlog::sinks::stderr_sink_mt>()};
    spdlog::apply_all([](const std::shared_ptr<spdlog::logger>& log) { apply(*log); });
}

std::shared_ptr<spdlog::logger> logger(const std::string& name) {
    std::lock_guard lock(sinks_mutex);
    if (auto existing = spdlog::get(name)) return existing;
    auto log = std::make_shared<spdlog::logger>(name);
    apply(*log);
    spdlog::register_logger(log);
    return log;
}

}  // namespace wayfold
