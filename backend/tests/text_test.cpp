// The text and path helpers every module uses, each as one table.
#include "core/text.hpp"

#include "core/platform/paths.hpp"
#include "core/platform/separators.hpp"
#include "posix_only.hpp"

#include <gtest/gtest.h>

using namespace wayfold;

// Pins down the shared text and path helpers, mostly as tables of input and expected answer. The
// text half goes from ASCII-only case, through decoding, encoding and cutting UTF-8, to full case
// folding, where fold_case and prefix_length_ignoring_case must give the same verdict on each
// pair. The path half covers joining, and splitting with the separators passed in, so Windows
// paths can be split on any platform.
TEST(Text, AsciiCaseIsForProtocolTokensOnly) {
    EXPECT_TRUE(text::iequals("Cross-Site", "cross-site"));
    EXPECT_FALSE(text::iequals("cross-site", "cross-sites"));
    EXPECT_FALSE(text::iequals("É", "é")) << "only ASCII letters";
    EXPECT_EQ(text::ascii_lower("Application/JSON; Charset=É"), "application/json; charset=É");
}

TEST(Text, DecodesUtf8WithOneReplacementPerMalformedByte) {
    struct Case {
        std::string text;
        std::vector<char32_t> code_points;
    };
    // A bad sequence is not swallowed whole: decoding resumes at the very next byte. So "\xC3("
    // still yields its "(", and the three bytes of an encoded surrogate give three replacements.
    // The last row holds the highest values of three and four bytes, which must be accepted.
    const Case cases[] = {
        {"aé€😀", {U'a', U'é', U'€', U'😀'}},
        {"\xC3", {text::REPLACEMENT}},                         // cut short
        {"\xC3(", {text::REPLACEMENT, U'('}},                  // no continuation
        {"\xC0\xAF", {text::REPLACEMENT, text::REPLACEMENT}},  // overlong lead
        {"\xF8\x88\x80\x80\x80", std::vector<char32_t>(5, text::REPLACEMENT)},
        {"\xE2\x82", {text::REPLACEMENT, text::REPLACEMENT}},
        {"\xED\xA0\x80", std::vector<char32_t>(3, text::REPLACEMENT)},      // a surrogate
        {"\xE0\x80\xAF", std::vector<char32_t>(3, text::REPLACEMENT)},      // overlong
        {"\xF0\x8F\xBF\xBF", std::vector<char32_t>(4, text::REPLACEMENT)},  // overlong
        {"\xF4\x90\x80\x80", std::vector<char32_t>(4, text::REPLACEMENT)},  // past U+10FFFF
        {"\xEF\xBF\xBF\xF4\x8F\xBF\xBF", {U'\uFFFF', U'\U0010FFFF'}},
    };
    for (const Case& c : cases) {
        std::vector<char32_t> decoded;
        // next_code_point moves i forward itself; the loop ends because even a malformed byte
        // advances it by one.
        for (std::size_t i = 0; i < c.text.size();) decoded.push_back(text::next_code_point(c.text, i));
        EXPECT_EQ(decoded, c.code_points) << c.text;
        std::string encoded;
        for (const char32_t cp : decoded) text::append_utf8(encoded, cp);
        // Only well-formed text can come back unchanged: a replacement is encoded as EF BF BD, not
        // as the byte it stands for.
        if (std::find(decoded.begin(), decoded.end(), text::REPLACEMENT) == decoded.end()) {
            EXPECT_EQ(encoded, c.text);
        }
    }
    // The limit counts code points, not bytes: these 4 take 1 + 2 + 3 + 4 = 10 bytes.
    EXPECT_EQ(text::utf8_prefix("aé€😀b", 4), "aé€😀");
    // The literal is split because "b" is a hex digit and would otherwise be read as part of the
    // \xFF escape. The malformed byte uses up one of the two places and comes out as U+FFFD.
    EXPECT_EQ(text::utf8_prefix("a\xFF"
                                "b",
                                2),
              "a\xEF\xBF\xBD");
    EXPECT_EQ(text::utf8_prefix("ab", 5), "ab");
}

// One meaning of "ignoring case": sorting names and matching path prefixes agree.
TEST(Text, CaseIsFoldedOneWayForNamesAndPrefixes) {
    struct Case {
        std::string a, b;
        bool same;
    };
    // Malformed bytes take part as themselves: \xFF equals \xFF but not \xFE, so two different
    // broken names are never treated as one.
    const Case cases[] = {
        {"Alpha", "alpha", true}, {"Élan", "élan", true},    {"ΣΟΦΙΑ", "σοφια", true},
        {"ДОМ", "дом", true},     {"Łódź", "łódź", true},    {"Ǆ", "ǆ", true},
        {"a\xFF", "A\xFF", true}, {"a\xFF", "a\xFE", false}, {"beta", "Alpha", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(text::fold_case(c.a) == text::fold_case(c.b), c.same) << c.a << " / " << c.b;
        // The added "/x" lets the prefix end at a separator, so the result depends on the case
        // comparison alone.
        EXPECT_EQ(text::prefix_length_ignoring_case(c.a + "/x", c.b) != std::string_view::npos, c.same)
            << c.a << " / " << c.b;
    }
    EXPECT_EQ(text::prefix_length_ignoring_case("/DATA/Movies/x.mkv", "/data/movies"), 12u);
    EXPECT_EQ(text::prefix_length_ignoring_case("/data", "/data/movies"), std::string_view::npos);
    // "/" takes 1 byte, "É" 2, "T" 1 and "É" 2, which makes 6, so the result can be used to cut
    // the original text.
    EXPECT_EQ(text::prefix_length_ignoring_case("/ÉTÉ/a", "/été"), 6u) << "counted in bytes of the text";
    // Folded names sort by code, not by dictionary: "z" comes before "é".
    EXPECT_LT(text::fold_case("Zebra"), text::fold_case("éclair"));
}

TEST(Paths, JoinLikeThePlatform) {
    SKIP_ON_WINDOWS("\"/\" as the separator; WindowsPaths.JoinWithBackslashesAndDriveAnchors");
    struct Case {
        const char *first, *second, *joined;
    };
    // An absolute second path replaces the first, and an empty first path adds no separator. A
    // backslash is an ordinary character here, so the "E:\\Movies" row is joined with "/".
    const Case cases[] = {
        {"/media/usb", "Movies/a.mkv", "/media/usb/Movies/a.mkv"},
        {"/media/usb/", "a.mkv", "/media/usb/a.mkv"},
        {"/media/usb", "/elsewhere/a.mkv", "/elsewhere/a.mkv"},
        {"", "a.mkv", "a.mkv"},
        {"E:\\Movies", "Heat (1995)/Heat.mkv", "E:\\Movies/Heat (1995)/Heat.mkv"},
    };
    for (const Case& c : cases) EXPECT_EQ(platform::join_path(c.first, c.second), c.joined) << c.first;
    EXPECT_TRUE(platform::utf8_path("/tmp/été").u8string() == u8"/tmp/été");
}

TEST(Paths, SplitIntoNamesByEitherRule) {
    using Names = std::vector<std::string_view>;
    struct Case {
        std::string_view path, separators, last;
        Names names;
    };
    // Nothing is dropped: n separators give n + 1 names, so "Movies//" gives three, the last two
    // empty, and an empty path gives one empty name. last_name must agree with the final entry of
    // path_names.
    const Case cases[] = {
        {"/media/usb/a.mkv", "/", "a.mkv", {"", "media", "usb", "a.mkv"}},
        {"a.mkv", "/", "a.mkv", {"a.mkv"}},
        {"", "/", "", {""}},
        {"Movies//", "/", "", {"Movies", "", ""}},
        {"C:\\Movies\\a.mkv", "/", "C:\\Movies\\a.mkv", {"C:\\Movies\\a.mkv"}},
        {"C:\\Movies\\a.mkv", platform::ANY_SEPARATORS, "a.mkv", {"C:", "Movies", "a.mkv"}},
        {"x/y\\..", platform::ANY_SEPARATORS, "..", {"x", "y", ".."}},
        {"\\", platform::ANY_SEPARATORS, "", {"", ""}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(platform::last_name(c.path, c.separators), c.last) << c.path;
        EXPECT_EQ(platform::path_names(c.path, c.separators), c.names) << c.path;
    }
}
