// Text into the list parser, against Boost.JSON's whole parse of the text as JsonMender mends it:
// the parser fails with the same text where that parse fails, refuses a document that is not an
// array, and otherwise hands on each element as the shape cuts it out of the parsed element;
// written in any pieces, it hands on the same. A text Boost.JSON reads as it is (but for a
// byte-order mark) the mender leaves alone. Each element is also read through AnswerObject.
#include "fuzz_support.hpp"
#include "net/answer_object.hpp"
#include "net/errors.hpp"
#include "net/json_mending.hpp"
#include "net/json_projection.hpp"

#include <boost/json.hpp>

#include <cmath>

using namespace wayfold;
namespace bj = boost::json;

namespace {

const net::Shape SHAPE{
    {"id", {}},
    {"title", {}},
    {"tags", {}},
    {"hasFile", {}},
    {"images", {{"coverType", {}}, {"remoteUrl", {}}}},
    {"movieFile", net::Shape{{"path", {}}, {"size", {}}, {"quality", {{"quality", {{"name", {}}}}}}}.noting_size()},
    {"seasons", {{"seasonNumber", {}}, {"statistics", {{"episodeFileCount", {}}}}}},
};

// Not valid UTF-8, so never a key of a parsed document: marks whether an object had members.
constexpr std::string_view HAD_MEMBERS = "\xff";

// Boost.JSON reads a zero with an exponent past a double's range (0e400) as NaN, which equals
// nothing: compared as a mark.
bj::value real(double d) { return std::isnan(d) ? bj::value("NaN") : bj::value(d); }

// Boost.JSON reads a fractional number that arrives in pieces with a last digit of its own, so
// where pieces are compared a real number only counts as one.
bj::value from_view(const net::KeptValue& value, bool exact_reals) {
    using Kind = net::KeptValue::Kind;
    switch (value.kind()) {
        case Kind::null: return nullptr;
        case Kind::boolean: return value.get_bool();
        case Kind::int64: return value.get_int64();
        case Kind::uint64: return value.get_uint64();
        case Kind::real: return exact_reals ? real(value.get_double()) : bj::value("a real number");
        case Kind::string: return bj::string(value.get_string());
        case Kind::array: {
            bj::array array;
            for (const net::KeptValue item : value) array.push_back(from_view(item, exact_reals));
            return array;
        }
        case Kind::object: break;
    }
    bj::object object;
    for (const net::KeptValue member : value) object[member.key()] = from_view(member, exact_reals);
    object[HAD_MEMBERS] = value.had_members();
    return object;
}

// What `shape` keeps of a parsed value, with the same marks.
bj::value project(const bj::value& value, const net::Shape& shape) {
    if (const bj::array* array = value.if_array()) {
        bj::array kept;
        for (const bj::value& item : *array) kept.push_back(project(item, shape));
        return kept;
    }
    if (value.is_double()) return real(value.get_double());
    const bj::object* object = value.if_object();
    if (!object) return value;
    bj::object kept;
    for (const auto& member : *object) {
        if (shape.keeps_all())
            kept[member.key()] = project(member.value(), shape);
        else if (const net::Shape* child = shape.member(member.key()))
            kept[member.key()] = project(member.value(), *child);
    }
    const bool noting = !shape.keeps_all() && shape.notes_size();
    kept[HAD_MEMBERS] = noting ? !object->empty() : !kept.empty();
    return kept;
}

// Reads what the clients read of an element, for the sanitizers' sake: a failure is an answer.
void read_as_clients_do(const net::KeptValue& element, std::size_t index) {
    static const std::string what = "Fuzzed list";
    try {
        const net::AnswerObject item(element, what, index);
        (void)item.int_or("id", 0);
        (void)item.string_or("title", "");
        (void)item.ints_or_empty("tags");
        (void)item.present("hasFile");
        for (const net::AnswerObject image : item.objects("images")) (void)image.required_string("remoteUrl");
        if (const auto file = item.object_or_none("movieFile")) {
            (void)file->had_members();
            if (const auto outer = file->object_or_none("quality"))
                if (const auto inner = outer->object_or_none("quality")) (void)inner->string_or("name", "");
        }
        for (const net::AnswerObject season : item.objects("seasons")) (void)season.required_int("seasonNumber");
    } catch (const net::UnexpectedAnswer& failure) {
        fuzz::require(std::string_view(failure.what()).starts_with(what), "a failure not naming its list");
    }
}

// The elements handed on, then the failure's text if any.
std::vector<bj::value> read(std::string_view text, std::size_t piece, bool exact_reals) {
    std::vector<bj::value> out;
    try {
        net::ListParser parser(SHAPE, "list", [&](const net::KeptValue& element, std::size_t index) {
            fuzz::require(index == out.size(), "an element handed on out of turn");
            out.push_back(from_view(element, exact_reals));
            read_as_clients_do(element, index);
        });
        for (std::size_t at = 0; at < text.size(); at += piece) parser.write(text.substr(at, piece));
        parser.finish();
    } catch (const net::UnexpectedAnswer& failure) {
        out.push_back(bj::string(failure.what()));
    }
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto whole = read(text, std::max<std::size_t>(size, 1), true);

    bj::parse_options options;
    options.max_depth = net::JsonMender::MAX_DEPTH;
    std::string_view plain = text;
    if (plain.starts_with("\xEF\xBB\xBF")) plain.remove_prefix(3);
    net::JsonMender mender;
    std::string mended(mender.mend(text));
    mended += mender.finish();
    boost::system::error_code ec;
    bj::parse(plain, ec, {}, options);
    fuzz::require(ec || mended == plain, "a text that needs no mending mended");

    const bj::value parsed = bj::parse(mended, ec, {}, options);
    std::vector<bj::value> expected;
    if (ec) {
        expected.push_back(bj::string("list is not valid JSON: " + net::json_failure_text(ec)));
        // Elements complete before the fault may have been handed on.
        fuzz::require(!whole.empty() && whole.back() == expected.back(), "a parse failure told otherwise");
    } else if (!parsed.is_array()) {
        fuzz::require(whole == std::vector<bj::value>{bj::string("list is not a JSON array")},
                      "a document that is not an array taken for a list");
    } else {
        for (const bj::value& element : parsed.as_array()) expected.push_back(project(element, SHAPE));
        fuzz::require(whole == expected, "an element kept otherwise than the shape cuts it");
    }
    const auto at_once = read(text, std::max<std::size_t>(size, 1), false);
    for (const std::size_t piece : {std::size_t(1), std::size_t(1) + size % 13})
        fuzz::require(read(text, piece, false) == at_once, "pieces read otherwise than the whole");
    return 0;
}
