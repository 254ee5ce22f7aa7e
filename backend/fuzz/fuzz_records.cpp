// JSON into the record decoding with its lenient conversions: a record either decodes, and then
// survives being written and read back unchanged, or is refused with 422 details that can be
// written. The settings file text of a decoded record loads back to the same record, and so does a
// batch as the config folder keeps it (read again after a crash, whatever the crash left).
#include "core/config.hpp"
#include "core/json/records.hpp"
#include "core/json/writer.hpp"
#include "fuzz_support.hpp"
#include "services/queue/batch_record.hpp"
#include "services/queue/queue_request.hpp"

#include <boost/json.hpp>

using namespace wayfold;
namespace bj = boost::json;

namespace {

template <class T>
void round_trip(const bj::value& input) {
    T record;
    try {
        record = json::decode<T>(input, "body");
    } catch (const json::ValidationError& error) {
        fuzz::require(!error.issues().empty(), "a refusal without details");
        (void)json::write(error.to_json());
        return;
    }
    const bj::value encoded = json::encode(record);
    const bj::value again = json::encode(json::decode<T>(bj::parse(json::write(encoded)), "body"));
    fuzz::require(again == encoded, "a decoded record changed when written and read back");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, std::size_t size) {
    boost::system::error_code ec;
    const bj::value input = bj::parse(std::string_view(reinterpret_cast<const char*>(data), size), ec);
    if (ec) return 0;
    round_trip<AppConfig>(input);
    round_trip<queue::QueueStartRequest>(input);
    round_trip<queue::StoredBatch>(input);
    try {
        const AppConfig config = json::decode<AppConfig>(input, "config");
        const bj::value stored = bj::parse(config_text(config));
        fuzz::require(json::encode(json::decode<AppConfig>(stored, "config")) == json::encode(config),
                      "the settings file text does not load back to its record");
    } catch (const json::ValidationError&) {
    }
    return 0;
}
