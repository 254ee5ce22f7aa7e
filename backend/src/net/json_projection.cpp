#include "net/json_projection.hpp"

#include "net/errors.hpp"

#include <boost/json/basic_parser_impl.hpp>
#include <boost/json/monotonic_resource.hpp>
#include <boost/json/value_stack.hpp>

#include <array>
#include <exception>

namespace wayfold::net {

namespace bj = boost::json;
using boost::system::error_code;

namespace {

// The size mark's key is not valid UTF-8, so no key read from a document can be equal to it.
constexpr std::string_view SIZE_KEY = "\xff#had-members";

// A basic_parser handler that hands on each element of the root array, built with a value_stack
// on a resource emptied after each element, holding only the parts that the shape keeps; dropped
// containers are skipped by depth counting.
class Projector {
public:
    static constexpr std::size_t max_object_size = std::size_t(-1);
    static constexpr std::size_t max_array_size = std::size_t(-1);
    static constexpr std::size_t max_key_size = std::size_t(-1);
    static constexpr std::size_t max_string_size = std::size_t(-1);

    Projector(const Shape& element_shape, ListParser::Element element)
        : element_shape_(element_shape), element_(std::move(element)) {}

    bool not_a_list() const { return root_ == Root::other; }
    const std::exception_ptr& failure() const { return failure_; }

    bool on_document_begin(error_code&) { return true; }
    bool on_document_end(error_code&) { return true; }

    bool on_object_begin(error_code&) { return begin(true); }
    bool on_array_begin(error_code&) { return begin(false); }
    bool on_object_end(std::size_t, error_code&) { return end(); }
    bool on_array_end(std::size_t, error_code&) { return end(); }

    bool on_key_part(bj::string_view part, std::size_t, error_code&) {
        if (skip_depth_ == 0) key_.append(part.data(), part.size());
        return true;
    }
    bool on_key(bj::string_view part, std::size_t, error_code&) {
        if (skip_depth_ > 0) return true;
        std::string_view key(part.data(), part.size());
        if (!key_.empty()) {
            key_.append(key);
            key = key_;
        }
        Frame& frame = frames_.back();
        ++frame.seen;
        key_target_ = {nullptr, frame.keep_all, frame.keep_all};
        if (!frame.keep_all) {
            if (const Shape* child = frame.shape->member(key)) key_target_ = {child, child->keeps_all(), true};
        }
        if (key_target_.keep) {
            stack_.push_key(key);
            ++frame.kept;
        }
        key_.clear();
        return true;
    }

    bool on_string_part(bj::string_view part, std::size_t, error_code&) {
        if (!keeps_scalar()) return true;
        if (between_elements() && !in_string_) stack_.reset(storage_);
        in_string_ = true;
        stack_.push_chars(part);
        return true;
    }
    bool on_string(bj::string_view part, std::size_t, error_code&) {
        if (scalar_begins()) {
            stack_.push_string(part);
            scalar_done();
        }
        return true;
    }
    bool on_number_part(bj::string_view, error_code&) { return true; }
    bool on_int64(std::int64_t i, bj::string_view, error_code&) {
        if (scalar_begins()) {
            stack_.push_int64(i);
            scalar_done();
        }
        return true;
    }
    bool on_uint64(std::uint64_t u, bj::string_view, error_code&) {
        if (scalar_begins()) {
            stack_.push_uint64(u);
            scalar_done();
        }
        return true;
    }
    bool on_double(double d, bj::string_view, error_code&) {
        if (scalar_begins()) {
            stack_.push_double(d);
            scalar_done();
        }
        return true;
    }
    bool on_bool(bool b, error_code&) {
        if (scalar_begins()) {
            stack_.push_bool(b);
            scalar_done();
        }
        return true;
    }
    bool on_null(error_code&) {
        if (scalar_begins()) {
            stack_.push_null();
            scalar_done();
        }
        return true;
    }
    bool on_comment_part(bj::string_view, error_code&) { return true; }
    bool on_comment(bj::string_view, error_code&) { return true; }

private:
    enum class Root { none, list, other };
    struct Target {
        const Shape* shape;
        bool keep_all;
        bool keep;
    };
    struct Frame {
        const Shape* shape;  // for an array, the shape of its elements
        bool keep_all;
        bool is_object;
        std::size_t kept = 0;  // elements, or members, pushed on the stack
        std::size_t seen = 0;  // members in the document
    };

    // Between the root array's elements: what starts now is an element.
    bool between_elements() const { return frames_.empty(); }

    // Where the value now starting goes: the next element of an array, or the value of the member
    // whose key was just read. An element of the root array is kept unless an earlier one failed.
    Target target() const {
        if (frames_.empty()) return {&element_shape_, element_shape_.keeps_all(), !failure_};
        const Frame& frame = frames_.back();
        if (!frame.is_object) return {frame.shape, frame.keep_all, true};
        return key_target_;
    }
    bool keeps_scalar() const { return skip_depth_ == 0 && root_ == Root::list && target().keep; }

    // A scalar value begins: whether it is kept. The root itself is not an array when it is one.
    bool scalar_begins() {
        if (root_ == Root::none) root_ = Root::other;
        if (!keeps_scalar()) return false;
        if (between_elements() && !in_string_) stack_.reset(storage_);
        in_string_ = false;
        return true;
    }
    // A kept scalar is complete: counts it as an array element, or hands it on as the element.
    void scalar_done() {
        if (between_elements()) return hand_on();
        if (!frames_.back().is_object) ++frames_.back().kept;
    }

    bool begin(bool is_object) {
        if (skip_depth_ > 0) {
            ++skip_depth_;
            return true;
        }
        if (root_ == Root::none) {
            root_ = is_object ? Root::other : Root::list;
            if (is_object) skip_depth_ = 1;
            return true;
        }
        const Target where = target();
        if (!where.keep) {
            skip_depth_ = 1;
            return true;
        }
        if (between_elements())
            stack_.reset(storage_);
        else if (!frames_.back().is_object)
            ++frames_.back().kept;
        frames_.push_back({where.shape, where.keep_all || where.shape->keeps_all(), is_object});
        return true;
    }

    bool end() {
        if (skip_depth_ > 0) {
            --skip_depth_;
            return true;
        }
        if (frames_.empty()) return true;  // the root array
        Frame frame = frames_.back();
        frames_.pop_back();
        if (!frame.is_object) {
            stack_.push_array(frame.kept);
        } else {
            if (!frame.keep_all && frame.shape->notes_size()) {
                stack_.push_key(SIZE_KEY);
                stack_.push_bool(frame.seen > 0);
                ++frame.kept;
            }
            stack_.push_object(frame.kept);
        }
        if (between_elements()) hand_on();
        return true;
    }

    // The element on the stack is complete. A failure is kept for finish(), which raises it only
    // once the whole text has proved to be JSON.
    void hand_on() {
        {
            const bj::value element = stack_.release();
            try {
                element_(element, index_);
            } catch (...) {
                failure_ = std::current_exception();
            }
        }
        ++index_;
        resource_.release();
    }

    const Shape& element_shape_;
    ListParser::Element element_;
    // An element rarely outgrows this block, used again for each one.
    std::array<unsigned char, 16 * 1024> block_;
    bj::monotonic_resource resource_{block_.data(), block_.size()};
    bj::storage_ptr storage_{&resource_};
    bj::value_stack stack_;
    std::vector<Frame> frames_;  // the open containers of the element being read
    Root root_ = Root::none;
    Target key_target_{nullptr, false, false};
    std::string key_;
    std::size_t skip_depth_ = 0;
    bool in_string_ = false;  // a kept string's first parts are on the stack
    std::size_t index_ = 0;
    std::exception_ptr failure_;
};

}  // namespace

Shape::Shape(std::initializer_list<std::pair<std::string_view, Shape>> members) {
    members_.reserve(members.size());
    for (const auto& [key, shape] : members) members_.emplace_back(std::string(key), shape);
}

const Shape* Shape::member(std::string_view key) const {
    // Most keys of an answer are dropped ones: the length and the first byte tell most apart.
    for (const auto& [name, shape] : members_)
        if (name.size() == key.size() && (key.empty() || (name[0] == key[0] && name == key))) return &shape;
    return nullptr;
}

struct ListParser::Impl {
    Impl(const Shape& shape, std::string what, Element element)
        : parser(bj::parse_options{}, shape, std::move(element)), what(std::move(what)) {}
    [[noreturn]] void fail(error_code ec) const {
        throw UnexpectedAnswer(what + " is not valid JSON: " + ec.message());
    }

    bj::basic_parser<Projector> parser;
    std::string what;
};

ListParser::ListParser(const Shape& element_shape, std::string what, Element element)
    : impl_(std::make_unique<Impl>(element_shape, std::move(what), std::move(element))) {}

ListParser::~ListParser() = default;

void ListParser::write(std::string_view piece) {
    error_code ec;
    const std::size_t used = impl_->parser.write_some(true, piece.data(), piece.size(), ec);
    if (!ec && used < piece.size()) ec = bj::error::extra_data;
    if (ec) impl_->fail(ec);
}

void ListParser::finish() {
    error_code ec;
    impl_->parser.write_some(false, nullptr, 0, ec);
    if (ec) impl_->fail(ec);
    const Projector& projector = impl_->parser.handler();
    if (projector.not_a_list()) throw UnexpectedAnswer(impl_->what + " is not a JSON array");
    if (projector.failure()) std::rethrow_exception(projector.failure());
}

bool had_members(const bj::object& object) {
    const bj::value* mark = object.if_contains(SIZE_KEY);
    return mark ? mark->as_bool() : !object.empty();
}

}  // namespace wayfold::net
