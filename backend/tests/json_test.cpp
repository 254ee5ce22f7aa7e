// The text forms of JSON we write, and the lenient reading of scalar values.
#include "core/json/records.hpp"
#include "core/json/writer.hpp"
#include "services/storage_records.hpp"

#include <boost/describe.hpp>
#include <gtest/gtest.h>

#include <array>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

using namespace wayfold;
namespace bj = boost::json;

TEST(JsonWriter, StylesProduceTheirExactText) {
    // The raw string hands the escapes to the parser as written, so the value itself holds a real
    // tab and a real control character for the writer to escape again.
    const bj::value value = bj::parse(R"({"type": "start", "label": "Amélie 🎬\t\"x\"\u0001", "n": [1, -2, 2.5, 3.0],
                                          "empty": {}, "none": [], "ok": true, "nil": null})");
    EXPECT_EQ(json::write(value),
              "{\"type\":\"start\",\"label\":\"Amélie 🎬\\t\\\"x\\\"\\u0001\","
              "\"n\":[1,-2,2.5,3.0],\"empty\":{},\"none\":[],\"ok\":true,\"nil\":null}");
    EXPECT_EQ(json::write(value, json::event_style),
              "{\"type\": \"start\", \"label\": \"Am\\u00e9lie \\ud83c\\udfac\\t\\\"x\\\"\\u0001\", "
              "\"n\": [1, -2, 2.5, 3.0], \"empty\": {}, \"none\": [], \"ok\": true, \"nil\": null}");
    // The file style indents by two spaces a level and puts each element on its own line, but an
    // empty object stays closed as {}.
    EXPECT_EQ(json::write(bj::parse(R"({"a": {"b": [1, 2]}, "c": {}})"), json::file_style),
              "{\n  \"a\": {\n    \"b\": [\n      1,\n      2\n    ]\n  },\n  \"c\": {}\n}");
}

namespace {

struct Inner {
    std::int64_t n = 0;
    std::vector<std::int64_t> none;
};
// Boost.Describe knows just the members listed here. A field added to the struct alone stays
// unknown to code that walks the description, so it has to be added in both places.
BOOST_DESCRIBE_STRUCT(Inner, (), (n, none))

struct Outer {
    // The value is part of the type, so the empty braces in the test below are enough to have it
    // written as start.
    json::Const<"start"> type;
    std::string label;
    bool ok = false;
    double ratio = 0;
    json::Nullable<std::string> nil;  // written as null
    std::optional<std::int64_t> some;
    std::optional<std::string> gone;  // left out
    std::vector<Inner> inner;
    std::map<std::string, bool> flags;
    // Keeps the order in which keys were first set, where the std::map above sorts them: flags set
    // as b, a are written a, b, but z, a stay z, a here.
    json::OrderedMap<std::int64_t> order;
    std::array<std::int64_t, 3> triple{};
    boost::json::value raw;
};
// The order of this list is the order of the written text, and the expected strings below depend
// on it.
BOOST_DESCRIBE_STRUCT(Outer, (), (type, label, ok, ratio, nil, some, gone, inner, flags, order, triple, raw))

}  // namespace

// A record is written straight from its declaration, in every style exactly as its value tree.
TEST(JsonWriter, RecordsReadAsTheirEncodedValue) {
    // The values are matched to the fields by position, so adding or moving a field in Outer means
    // changing this list as well.
    Outer outer{{},
                "Amélie 🎬\t\"x\"\u0001\x7f",
                true,
                3.0,
                std::nullopt,
                -7,
                std::nullopt,
                {{1, {}}, {-2, {3, 4}}},
                {{"b", true}, {"a", false}},
                {},
                {81189, 0, 3},
                bj::parse(R"({"k": [null, 2.5]})")};
    outer.order["z"] = 1;
    outer.order["a"] = 2;
    outer.order["z"] = 3;  // set again in its first place
    const bj::value encoded = json::encode(outer);
    // The empty lists none and order behave differently here: the first is written as [], the
    // second has been filled above. The character 0x7f passes unescaped, since JSON requires
    // escapes only for quotes, backslashes and characters below 0x20.
    EXPECT_EQ(json::write(outer),
              "{\"type\":\"start\",\"label\":\"Amélie 🎬\\t\\\"x\\\"\\u0001\x7f\",\"ok\":true,\"ratio\":3.0,"
              "\"nil\":null,\"some\":-7,\"inner\":[{\"n\":1,\"none\":[]},{\"n\":-2,\"none\":[3,4]}],"
              "\"flags\":{\"a\":false,\"b\":true},\"order\":{\"z\":3,\"a\":2},\"triple\":[81189,0,3],"
              "\"raw\":{\"k\":[null,2.5]}}");
    // Writing the record directly and writing its encoded tree must agree in each style, so a
    // change to how one of them treats a type has to be matched in the other.
    for (const json::WriteStyle* style : {&json::compact_style, &json::event_style, &json::file_style}) {
        EXPECT_EQ(json::write(outer, *style), json::write(encoded, *style));
    }
    // An optional member that holds a value is written in its place, an empty text included.
    outer.gone = "";
    EXPECT_NE(json::write(outer).find(R"("some":-7,"gone":"","inner")"), std::string::npos);
}

// The scan answer, its awkward names included, byte for byte.
TEST(JsonWriter, ScanRecordText) {
    services::ScanRecord record;
    record.path = "/media/Ünïcode \"drive\"";
    EXPECT_EQ(json::write(record), R"({"fileCount":0,"totalBytes":0,"files":[],"path":"/media/Ünïcode \"drive\""})");
    // The names probe the edges of escaping: 0x1f is the last control character that needs it and
    // 0x7f already does not. In the broken name, 0xff never occurs in UTF-8, and 0xc3 opens a
    // two-byte character that the following dot does not complete.
    const std::string awkward[] = {"quote\".mkv",
                                   "back\\slash.mkv",
                                   "tab\tnew\nline\r\b\f.mkv",
                                   "bell\x01\x1f\x7f.mkv",
                                   "東京 🎬.mkv",
                                   "broken\xff\xc3.mkv",
                                   ""};
    for (const std::string& name : awkward) {
        // 1LL << 40 is 1099511627776, too large for 32 bits, so a size narrowed on its way to the
        // text would show.
        record.files.push_back({name, "/m/" + name, "s/" + name, 1LL << 40});
        record.totalBytes += 1LL << 40;
    }
    record.fileCount = static_cast<std::int64_t>(record.files.size());
    EXPECT_EQ(json::write(record), json::write(json::encode(record)));
    EXPECT_EQ(json::write(record.files[2]),
              R"({"name":"tab\tnew\nline\r\b\f.mkv","path":"/m/tab\tnew\nline\r\b\f.mkv",)"
              R"("relativePath":"s/tab\tnew\nline\r\b\f.mkv","sizeBytes":1099511627776})");
    EXPECT_EQ(json::write(record.files[3].name), "\"bell\\u0001\\u001f\x7f.mkv\"");
    // The default style copies invalid bytes through unchanged, so a file name keeps the bytes it
    // has on disk. The ASCII style replaces them, as a later test shows.
    EXPECT_EQ(json::write(record.files[5].name), "\"broken\xff\xc3.mkv\"");
}

namespace {

// A shared part, and two records holding it: one after it, one placing its members among its own.
struct Part {
    bool a = true;
    std::string b = "x";
    std::optional<std::string> why;  // left out when absent
};
BOOST_DESCRIBE_STRUCT(Part, (), (a, b, why))

struct PartThenOwn : Part {
    std::int64_t n = 0;
    // Decoding reports n when it is absent. The inherited a and b are not named here, so they fall
    // back to their defaults.
    static constexpr std::array required_fields{std::string_view("n")};
};
BOOST_DESCRIBE_STRUCT(PartThenOwn, (Part), (n))

struct PartPlaced : Part {
    std::int64_t n = 0;
    std::vector<Part> parts;
};
// Naming the inherited b, why and a places them among the record's own members, and they are then
// not written a second time as a base.
BOOST_DESCRIBE_STRUCT(PartPlaced, (Part), (n, b, parts, why, a))

}  // namespace

// A described base is written flat, bases first unless the record places its members itself;
// decoding takes the same flat text back, and an absent member marked so is left out.
TEST(JsonRecords, BasesAreFlatAndPlacedMembersKeepTheirPlace) {
    PartThenOwn then_own;
    then_own.n = 3;
    PartPlaced placed;
    placed.why = "because";
    // The vector holds Part by value, so then_own is cut down to its base: its n = 3 is lost and
    // both elements are written alike.
    placed.parts = {Part{}, then_own};
    struct Case {
        std::string written;
        bj::value encoded;
        std::string expected;
    };
    for (const Case& c : {
             Case{json::write(then_own), json::encode(then_own), R"({"a":true,"b":"x","n":3})"},
             Case{json::write(placed), json::encode(placed),
                  R"({"n":0,"b":"x","parts":[{"a":true,"b":"x"},{"a":true,"b":"x"}],"why":"because","a":true})"},
         }) {
        EXPECT_EQ(c.written, c.expected);
        // Comparing the texts rather than the trees is what checks the order, since Boost.JSON
        // objects compare equal in whatever order their members stand.
        EXPECT_EQ(json::write(c.encoded), c.expected) << "encode gives the same members in the same order";
    }

    // The records define no comparison of their own, so the round trip is judged by their text.
    const auto back = json::decode<PartPlaced>(bj::parse(json::write(placed)));
    EXPECT_EQ(json::write(back), json::write(placed));
    // A null for the optional why decodes to an absent value, which is then left out of the text,
    // while the missing b takes its default x.
    const auto read = json::decode<PartThenOwn>(bj::parse(R"({"a": false, "n": 9, "why": null})"));
    EXPECT_EQ(json::write(read), R"({"a":false,"b":"x","n":9})") << "members left out keep their defaults";
    try {
        json::decode<PartThenOwn>(bj::parse(R"({"a": "maybe"})"));
        ADD_FAILURE() << "decoded";
    } catch (const json::ValidationError& error) {
        // Both faults arrive in one error, so decoding does not stop at the first. The input of a
        // bad value is that value, while the input of a missing member is the object that lacks
        // it.
        EXPECT_EQ(json::write(error.to_json().at("detail")),
                  R"([{"type":"bool_parsing","loc":["body","a"],"msg":"Input should be a valid boolean, unable to )"
                  R"(interpret input","input":"maybe"},{"type":"missing","loc":["body","n"],"msg":"Field required",)"
                  R"("input":{"a":"maybe"}}])")
            << "a base member is checked where it stands, beside the record's own";
    }
}

TEST(JsonWriter, InvalidUtf8IsWrittenAsReplacementCharacterInAsciiMode) {
    // The literal is split because a hex escape takes in all hex digits that follow, and b is one.
    // Each of the two bad bytes gives one replacement character, the unfinished 0xc3 at the end
    // included.
    EXPECT_EQ(json::write(bj::string("a\xff"
                                     "b\xc3"),
                          json::event_style),
              R"("a\ufffdb\ufffd")");
}

TEST(LenientScalars, IntegersAndFlags) {
    struct Case {
        const char* input;
        std::optional<std::int64_t> as_int;
        std::optional<bool> as_bool;
    };
    // An integer may come from a whole number, from 8990.0 or from a text of digits with spaces
    // around it, but not from the text "1.0" or from true. A flag takes 0, 1 and words in either
    // letter case, so 2 is an integer and no flag.
    const Case cases[] = {
        {"7878", 7878, std::nullopt},
        {"\"7878\"", 7878, std::nullopt},
        {"\" 42 \"", 42, std::nullopt},
        {"\"-3\"", -3, std::nullopt},
        {"8990.0", 8990, std::nullopt},
        {"1.5", std::nullopt, std::nullopt},
        {"\"\"", std::nullopt, std::nullopt},
        {"\"abc\"", std::nullopt, std::nullopt},
        {"\"12abc\"", std::nullopt, std::nullopt},
        {"\"1.0\"", std::nullopt, std::nullopt},
        {"null", std::nullopt, std::nullopt},
        {"[1]", std::nullopt, std::nullopt},
        {"0", 0, false},
        {"1", 1, true},
        {"1.0", 1, true},
        {"2", 2, std::nullopt},
        {"true", std::nullopt, true},
        {"false", std::nullopt, false},
        {"\"TRUE\"", std::nullopt, true},
        {"\"f\"", std::nullopt, false},
        {"\"Yes\"", std::nullopt, true},
        {"\"n\"", std::nullopt, false},
        {"\"on\"", std::nullopt, true},
        {"\"OFF\"", std::nullopt, false},
        {"\"1\"", 1, true},
        {"\"0\"", 0, false},
        {"\"maybe\"", std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        std::string type, msg;
        const bj::value v = bj::parse(c.input);
        EXPECT_EQ(json::lenient_int(v, type, msg), c.as_int) << c.input;
        EXPECT_EQ(json::lenient_bool(v, type, msg), c.as_bool) << c.input;
    }
}

TEST(LenientScalars, TextsAreNeverMadeFromOtherTypes) {
    // The leniency runs one way: the text "12" reads as the number 12, but the number 12 is
    // refused where a text is wanted.
    for (const char* input : {"12", "true", "null", "{}"}) {
        EXPECT_THROW(json::decode<std::string>(bj::parse(input)), json::ValidationError) << input;
    }
}
