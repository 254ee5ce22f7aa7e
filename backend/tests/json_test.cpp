// The text forms of JSON we write, and the lenient reading of scalar values.
#include "json/records.hpp"
#include "json/writer.hpp"

#include <gtest/gtest.h>

using namespace wayfold;
namespace bj = boost::json;

TEST(JsonWriter, StylesProduceTheirExactText) {
    const bj::value value = bj::parse(R"({"type": "start", "label": "Amélie 🎬\t\"x\"\u0001", "n": [1, -2, 2.5, 3.0],
                                          "empty": {}, "none": [], "ok": true, "nil": null})");
    EXPECT_EQ(json::write(value), "{\"type\":\"start\",\"label\":\"Amélie 🎬\\t\\\"x\\\"\\u0001\","
                                  "\"n\":[1,-2,2.5,3.0],\"empty\":{},\"none\":[],\"ok\":true,\"nil\":null}");
    EXPECT_EQ(json::write(value, json::event_style),
              "{\"type\": \"start\", \"label\": \"Am\\u00e9lie \\ud83c\\udfac\\t\\\"x\\\"\\u0001\", "
              "\"n\": [1, -2, 2.5, 3.0], \"empty\": {}, \"none\": [], \"ok\": true, \"nil\": null}");
    EXPECT_EQ(json::write(bj::parse(R"({"a": {"b": [1, 2]}, "c": {}})"), json::file_style),
              "{\n  \"a\": {\n    \"b\": [\n      1,\n      2\n    ]\n  },\n  \"c\": {}\n}");
}

TEST(JsonWriter, InvalidUtf8IsWrittenAsReplacementCharacterInAsciiMode) {
    EXPECT_EQ(json::write(bj::string("a\xff" "b\xc3"), json::event_style), R"("a\ufffdb\ufffd")");
}

TEST(LenientScalars, IntegersAndFlags) {
    struct Case {
        const char* input;
        std::optional<std::int64_t> as_int;
        std::optional<bool> as_bool;
    };
    const Case cases[] = {
        {"7878", 7878, std::nullopt},   {"\"7878\"", 7878, std::nullopt}, {"\" 42 \"", 42, std::nullopt},
        {"\"-3\"", -3, std::nullopt},  {"8990.0", 8990, std::nullopt},  {"1.5", std::nullopt, std::nullopt},
        {"\"\"", std::nullopt, std::nullopt}, {"\"abc\"", std::nullopt, std::nullopt},
        {"\"12abc\"", std::nullopt, std::nullopt}, {"\"1.0\"", std::nullopt, std::nullopt},
        {"null", std::nullopt, std::nullopt},  {"[1]", std::nullopt, std::nullopt},
        {"0", 0, false},  {"1", 1, true},  {"1.0", 1, true},  {"2", 2, std::nullopt},
        {"true", std::nullopt, true},  {"false", std::nullopt, false},
        {"\"TRUE\"", std::nullopt, true},  {"\"f\"", std::nullopt, false},  {"\"Yes\"", std::nullopt, true},
        {"\"n\"", std::nullopt, false},  {"\"on\"", std::nullopt, true},  {"\"OFF\"", std::nullopt, false},
        {"\"1\"", 1, true},  {"\"0\"", 0, false},  {"\"maybe\"", std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        std::string type, msg;
        const bj::value v = bj::parse(c.input);
        EXPECT_EQ(json::lenient_int(v, type, msg), c.as_int) << c.input;
        EXPECT_EQ(json::lenient_bool(v, type, msg), c.as_bool) << c.input;
    }
}

TEST(LenientScalars, TextsAreNeverMadeFromOtherTypes) {
    for (const char* input : {"12", "true", "null", "{}"}) {
        EXPECT_THROW(json::decode<std::string>(bj::parse(input)), json::ValidationError) << input;
    }
}
