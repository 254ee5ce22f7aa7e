// One logger's records as "level|message", for the length of a test.
#pragma once
#include "core/logging.hpp"

#include <spdlog/sinks/ostream_sink.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

// Adds its own sink to the named logger and removes exactly that one again, leaving the logger's
// other sinks in place.
class LogCapture {
public:
    explicit LogCapture(std::string name = "main")
        : name_(std::move(name)), sink_(std::make_shared<spdlog::sinks::ostream_sink_mt>(out_)) {
        sink_->set_pattern("%l|%v");
        wayfold::logger(name_)->sinks().push_back(sink_);
    }
    // The logger holds its own pointer to the sink, so without this it would go on writing into
    // the destroyed out_.
    ~LogCapture() { std::erase(wayfold::logger(name_)->sinks(), sink_); }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    std::vector<std::string> lines() const {
        std::vector<std::string> result;
        std::istringstream in(out_.str());
        for (std::string line; std::getline(in, line);) {
            if (line.ends_with('\r')) line.pop_back();  // Windows ends log lines with CR LF
            result.push_back(line);
        }
        return result;
    }

private:
    std::string name_;
    // Declared before sink_, which keeps a reference to this stream.
    std::ostringstream out_;
    std::shared_ptr<spdlog::sinks::ostream_sink_mt> sink_;
};
