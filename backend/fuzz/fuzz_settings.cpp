// Text into the settings loader: it either loads a record or refuses with its own failure, and a
// loaded record's file text loads back to the same record.
#include "config.hpp"
#include "fuzz_support.hpp"

#include <stdexcept>

using namespace wayfold;

namespace {

bool refused_as_settings(const std::runtime_error& error) {
    const std::string_view text = error.what();
    return text.starts_with("Invalid JSON in config.json: ") || text.starts_with("Invalid settings in config.json: ");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, std::size_t size) {
    AppConfig config;
    try {
        config = config_from_text(std::string_view(reinterpret_cast<const char*>(data), size), "config.json");
    } catch (const std::runtime_error& error) {
        fuzz::require(refused_as_settings(error), "a refusal that is not the settings loader's own");
        return 0;
    }
    const std::string text = config_text(config);
    fuzz::require(config_text(config_from_text(text, "config.json")) == text,
                  "the file text of a loaded record does not load back to it");
    return 0;
}
