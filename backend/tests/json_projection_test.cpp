// The list parser: each element handed on as far as its shape keeps it, the same whatever pieces
// the text arrives in, and failures raised in the order a reading of the whole text gives them.
#include "net/json_projection.hpp"

#include "net/errors.hpp"
#include "net/json_mending.hpp"

#include <boost/json.hpp>
#include <gtest/gtest.h>

#include <fstream>

using namespace wayfold;

namespace {

// A name with an empty shape keeps its whole value, so tags keeps even the objects inside it. A
// name with members of its own keeps just those, and where the value is a list the shape applies
// to each element. file is marked noting_size, so that an object emptied by the shape can be told
// from one that arrived empty.
const net::Shape ITEM_SHAPE{
    {"fail", {}},
    {"id", {}},
    {"title", {}},
    {"tags", {}},
    {"images", {{"coverType", {}}, {"remoteUrl", {}}}},
    {"file", net::Shape{{"path", {}}, {"quality", {{"quality", {{"name", {}}}}}}}.noting_size()},
    {"seasons", {{"seasonNumber", {}}, {"statistics", {{"episodeFileCount", {}}}}}},
};

// A kept value as text: members with their keys, strings quoted as JSON quotes them, and after
// an object "+" when it had members in the answer, "-" when not.
std::string dump(const net::KeptValue& value) {
    using Kind = net::KeptValue::Kind;
    // Scalars return straight from the switch. Arrays and objects break out of it to the shared
    // loop below, which calls dump again for each item.
    switch (value.kind()) {
        case Kind::null: return "null";
        case Kind::boolean: return value.get_bool() ? "true" : "false";
        case Kind::int64: return std::to_string(value.get_int64());
        // The u sets apart a number kept as unsigned: 18446744073709551615 does not fit int64 and
        // dumps with the suffix, while 1 dumps bare.
        case Kind::uint64: return std::to_string(value.get_uint64()) + "u";
        // Boost.JSON writes doubles with an exponent, which is why the cases expect 1.5 as 1.5E0.
        case Kind::real: return boost::json::serialize(boost::json::value(value.get_double()));
        case Kind::string: return boost::json::serialize(boost::json::string(value.get_string()));
        case Kind::array:
        case Kind::object: break;
    }
    std::string text = value.is_array() ? "[" : "{";
    for (const net::KeptValue item : value) {
        // Before the first item the text holds just the opening bracket, so a size above 1 means
        // that a comma is due.
        if (text.size() > 1) text += ",";
        if (value.is_object()) text += std::string(item.key()) + ":";
        text += dump(item);
    }
    // The mark tells of the object as it arrived, not of what was kept: under file, {"size": 1}
    // dumps as {}+ and {} as {}-. Arrays carry no mark.
    text += value.is_array() ? "]" : value.had_members() ? "}+" : "}-";
    return text;
}

// What a parser hands on of `text` written in pieces of `piece` bytes (0: whole), ending with
// the failure's text if it raises one. An element with a member "fail" fails.
std::vector<std::string> read(std::string_view text, std::size_t piece, net::KeptLimits limits = {}) {
    std::vector<std::string> out;
    try {
        net::ListParser parser(
            ITEM_SHAPE, "The list",
            [&out](const net::KeptValue& element, std::size_t index) {
                if (element.is_object() && element.member("fail"))
                    throw net::UnexpectedAnswer("element " + std::to_string(index) + " failed");
                out.push_back(dump(element));
            },
            limits);
        for (std::size_t at = 0; at < text.size(); at += piece ? piece : text.size())
            parser.write(text.substr(at, piece ? piece : text.size()));
        parser.finish();
    } catch (const net::UnexpectedAnswer& failure) {
        out.push_back(failure.what());
    }
    return out;
}

// Binary mode keeps the stored bytes without changing line ends. A file that cannot be opened
// gives an empty string, which the full parse in the test then rejects.
std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

struct ReadCase {
    const char* name;
    std::string text;
    // The dumped elements in order, then the failure's text as the last entry if the reading
    // fails.
    std::vector<std::string> expected;
};

// Each case read whole and byte by byte.
template <std::size_t N>
void expect_reads(const ReadCase (&cases)[N]) {
    for (const auto& c : cases) {
        EXPECT_EQ(read(c.text, 0), c.expected) << c.name;
        // Single bytes cut through names, numbers, escapes and multi-byte characters, so the
        // parser has to carry each of them over from one write to the next.
        EXPECT_EQ(read(c.text, 1), c.expected) << c.name << ", byte by byte";
    }
}

}  // namespace

TEST(ListParser, KeepsWhatTheShapeNamesOfEachElement) {
    const ReadCase cases[] = {
        {"empty list", "[]", {}},
        {"dropped members, kept ones in the answer's order",
         R"([{"overview": "long", "title": "A", "ratings": {"id": 5}, "id": 1}])",
         {R"({title:"A",id:1}+)"}},
        {"scalars and lists as elements",
         R"([1, -2, 18446744073709551615, 1.5, true, null, "s", [3]])",
         {"1", "-2", "18446744073709551615u", "1.5E0", "true", "null", R"("s")", "[3]"}},
        {"a whole value kept, nested shapes applied to each element",
         R"([{"tags": [1, {"any": [2]}], "images": [{"coverType": "poster", "url": "x"}, {}], "seasons": [
             {"seasonNumber": 1, "statistics": {"episodeFileCount": 3, "sizeOnDisk": 9}, "monitored": true}]}])",
         {R"({tags:[1,{any:[2]}+],images:[{coverType:"poster"}+,{}-],seasons:[{seasonNumber:1,statistics:{episodeFileCount:3}+}+]}+)"}},
        {"an object noting its size, with members all dropped or none",
         R"([{"file": {"size": 1}}, {"file": {}}, {"file": {"quality": {"quality": {}, "x": 1}}}])",
         {"{file:{}+}+", "{file:{}-}+", "{file:{quality:{quality:{}-}+}+}+"}},
        {"escapes and text beyond ASCII",
         R"([{"title": "\"Am\u00e9lie\" \/ \ud83c\udfac", "id": 2}])",
         {"{title:\"\\\"Amélie\\\" / \xF0\x9F\x8E\xAC\",id:2}+"}},
    };
    expect_reads(cases);
}

// Elements completed before the break are still handed on: [1] [2] gives 1 and then the extra data
// failure. A rejected element gives way to a syntax error further on, so the last case reports the
// stray comma and not element 0.
TEST(ListParser, FailuresComeInTheOrderOfAWholeReading) {
    const ReadCase cases[] = {
        {"not JSON", "<html>", {"The list is not valid JSON: syntax error"}},
        {"cut short", R"([{"id": 1}, {"id")", {"{id:1}+", "The list is not valid JSON: incomplete JSON"}},
        {"nothing", "", {"The list is not valid JSON: incomplete JSON"}},
        {"more after the list", "[1] [2]", {"1", "The list is not valid JSON: extra data"}},
        {"an object", R"({"id": 1})", {"The list is not a JSON array"}},
        {"a text", R"("[1]")", {"The list is not a JSON array"}},
        {"the first failing element",
         R"([{"id": 1}, {"fail": 1}, {"fail": 2}, {"id": 4}])",
         {"{id:1}+", "element 1 failed"}},
        {"broken JSON after a failing element",
         R"([{"fail": 1}, {"id": 2}, ])",
         {"The list is not valid JSON: syntax error"}},
    };
    expect_reads(cases);
}

// What Boost.JSON refuses but a reading can take: an escape that is no UTF-16 reads as U+FFFD
// (the letter after an escape JSON has not stays), a byte-order mark is passed over, a container
// nested deeper than any shape goes reads as null. Each read in pieces of every size to 12 bytes,
// as an escape is held across pieces.
TEST(ListParser, ReadsLenientlyWhatCostsNothingInAnyPieces) {
    const std::string ffd = "\xEF\xBF\xBD";
    const auto title = [](const std::string& text) { return "{title:" + text + "}+"; };
    const auto deep = [](std::size_t levels, const std::string& inside) {
        return std::string(levels, '[') + inside + std::string(levels, ']');
    };
    // Kept tags as deep as the parser goes: the root list and the element are two levels.
    const std::size_t kept_levels = net::JsonMender::MAX_DEPTH - 2;
    const ReadCase cases[] = {
        {"a lone low surrogate", R"([{"title": "s\udddd!"}])", {title("\"s" + ffd + "!\"")}},
        {"a high surrogate at the end", R"([{"title": "s\ud800"}])", {title("\"s" + ffd + "\"")}},
        {"a high surrogate before a text", R"([{"title": "\ud800x"}])", {title("\"" + ffd + "x\"")}},
        {"a high surrogate before a letter escape", R"([{"title": "\ud800\u0041"}])", {title("\"" + ffd + "A\"")}},
        {"a high surrogate before a pair",
         R"([{"title": "\ud800\ud83c\udfac"}])",
         {title("\"" + ffd + "\xF0\x9F\x8E\xAC\"")}},
        {"a high surrogate before a line break", R"([{"title": "\ud800\n"}])", {title("\"" + ffd + "\\n\"")}},
        {"a hex digit missing", R"([{"title": "s\u00g9"}])", {title("\"s" + ffd + "g9\"")}},
        {"too few digits at the end", R"([{"title": "s\u12"}])", {title("\"s" + ffd + "\"")}},
        {"a high surrogate before too few digits", R"([{"title": "\ud800\u12x"}])", {title("\"" + ffd + ffd + "x\"")}},
        {"an escape JSON has not", R"([{"title": "a\qb"}])", {title("\"a" + ffd + "qb\"")}},
        {"every good escape as it came",
         R"([{"title": "\"\\\/\b\f\n\r\t\u00e9\ud83c\udfac"}])",
         {title(R"("\"\\/\b\f\n\r\t)"
                "\xC3\xA9\xF0\x9F\x8E\xAC\"")}},
        {"a lone surrogate in a dropped key and value", R"([{"\udddd": "\ud800", "id": 2}])", {"{id:2}+"}},
        {"a byte-order mark", "\xEF\xBB\xBF[1]", {"1"}},
        {"a byte-order mark's start alone", "\xEF[1]", {"The list is not valid JSON: syntax error"}},
        {"a dropped member far deeper than the parser goes",
         "[{\"overview\": " + deep(200, R"("]}\"[", {"a": "{"}, 1e400)") + ", \"id\": 1}, 2]",
         {"{id:1}+", "2"}},
        {"a kept member deeper than the parser goes",
         "[{\"tags\": " + deep(kept_levels + 1, "1") + "}]",
         {"{tags:" + deep(kept_levels, "null") + "}+"}},
        {"numbers past every range in dropped members",
         R"([{"a": 1e400, "b": 9223372036854775808, "c": -1e400, "d": 123456789012345678901234567890, "id": 1}])",
         {"{id:1}+"}},
    };
    for (const auto& c : cases)
        for (std::size_t piece = 0; piece <= 12; ++piece)
            EXPECT_EQ(read(c.text, piece), c.expected) << c.name << " in " << piece;
}

// What the elements keep is bounded, one element and the list; what is dropped costs nothing,
// a long key of a dropped member included.
TEST(ListParser, KeptValuesBeyondTheirLimitsFailTheList) {
    const net::KeptLimits limits{.element = 200, .list = 600};
    const std::string dropped(5000, 'x');
    const std::string small = R"({"id": 1, "tags": [1, 2]})";
    const ReadCase cases[] = {
        {"dropped members of any size", "[{\"" + dropped + "\": \"" + dropped + "\", \"id\": 1}]", {"{id:1}+"}},
        {"a kept text too long",
         "[" + small + ", {\"title\": \"" + dropped + "\"}]",
         {"{id:1,tags:[1,2]}+", "The list, element 1 keeps more than 200 bytes, the most one element may"}},
        {"a kept list too long",
         R"([{"tags": [1, 2, 3, 4, 5, 6, 7, 8, 9, 10]}])",
         {"The list, element 0 keeps more than 200 bytes, the most one element may"}},
        {"elements too many together",
         "[" + small + "," + small + "," + small + "," + small + "," + small + "]",
         {"{id:1,tags:[1,2]}+", "{id:1,tags:[1,2]}+", "{id:1,tags:[1,2]}+",
          "The list, the elements keep more than 600 bytes, the most one list may"}},
    };
    for (const auto& c : cases)
        for (const std::size_t piece : {0, 1, 7}) EXPECT_EQ(read(c.text, piece, limits), c.expected) << c.name;
}

TEST(ListParser, RecordedAnswersReadTheSameInAnyPieces) {
    for (const char* file : {"/radarr/movie.json", "/sonarr/series.json", "/sonarr/episode_series_15.json"}) {
        const std::string text = read_file(std::string(WAYFOLD_TEST_DATA) + "/fake" + file);
        const auto whole = read(text, 0);
        ASSERT_EQ(whole.size(), boost::json::parse(text).as_array().size()) << file;
        for (const std::size_t piece : {1, 7, 4096}) EXPECT_EQ(read(text, piece), whole) << file << " in " << piece;
    }
}
