#include "net/json_projection.hpp"

#include "net/errors.hpp"

#include <boost/json/basic_parser_impl.hpp>
#include <boost/json/value_stack.hpp>

namespace wayfold::net {

namespace bj = boost::json;
using boost::system::error_code;

namespace {

// The size mark's key is not valid UTF-8, so no key read from a document can be equal to it.
constexpr std::string_view SIZE_KEY = "\xff#had-members";

// A basic_parser handler that builds, with a value_stack, only the parts of the document that
// the shape keeps; dropped containers are skipped by depth counting.
class Projector {
public:
    static constexpr std::size_t max_object_size = std::size_t(-1);
    static constexpr std::size_t max_array_size = std::size_t(-1);
    static constexpr std::size_t max_key_size = std::size_t(-1);
    static constexpr std::size_t max_string_size = std::size_t(-1);

    explicit Projector(const Shape& root) : root_(root) {}

    bj::value release() { return stack_.release(); }

    bool on_document_begin(error_code&) {
        stack_.reset();
        return true;
    }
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
        key_.append(part.data(), part.size());
        Frame& frame = frames_.back();
        ++frame.seen;
        key_target_ = {nullptr, frame.keep_all, frame.keep_all};
        if (!frame.keep_all) {
            if (const Shape* child = frame.shape ? frame.shape->member(key_) : nullptr)
                key_target_ = {child, child->keeps_all(), true};
        }
        if (key_target_.keep) {
            stack_.push_key(key_);
            ++frame.kept;
        }
        key_.clear();
        return true;
    }

    bool on_string_part(bj::string_view part, std::size_t, error_code&) {
        if (keeps_scalar()) stack_.push_chars(part);
        return true;
    }
    bool on_string(bj::string_view part, std::size_t, error_code&) {
        if (scalar_kept()) stack_.push_string(part);
        return true;
    }
    bool on_number_part(bj::string_view, error_code&) { return true; }
    bool on_int64(std::int64_t i, bj::string_view, error_code&) {
        if (scalar_kept()) stack_.push_int64(i);
        return true;
    }
    bool on_uint64(std::uint64_t u, bj::string_view, error_code&) {
        if (scalar_kept()) stack_.push_uint64(u);
        return true;
    }
    bool on_double(double d, bj::string_view, error_code&) {
        if (scalar_kept()) stack_.push_double(d);
        return true;
    }
    bool on_bool(bool b, error_code&) {
        if (scalar_kept()) stack_.push_bool(b);
        return true;
    }
    bool on_null(error_code&) {
        if (scalar_kept()) stack_.push_null();
        return true;
    }
    bool on_comment_part(bj::string_view, error_code&) { return true; }
    bool on_comment(bj::string_view, error_code&) { return true; }

private:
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

    // Where the value now starting goes: the root, the next element of an array, or the value of
    // the member whose key was just read.
    Target target() const {
        if (frames_.empty()) return {&root_, root_.keeps_all(), true};
        const Frame& frame = frames_.back();
        if (!frame.is_object) return {frame.shape, frame.keep_all, true};
        return key_target_;
    }
    bool keeps_scalar() const { return skip_depth_ == 0 && target().keep; }
    // A scalar value is complete: counts it as an array element when kept.
    bool scalar_kept() {
        if (!keeps_scalar()) return false;
        if (!frames_.empty() && !frames_.back().is_object) ++frames_.back().kept;
        return true;
    }

    bool begin(bool is_object) {
        if (skip_depth_ > 0) {
            ++skip_depth_;
            return true;
        }
        const Target where = target();
        if (!where.keep) {
            skip_depth_ = 1;
            return true;
        }
        if (!frames_.empty() && !frames_.back().is_object) ++frames_.back().kept;
        frames_.push_back({where.shape, where.keep_all || (where.shape && where.shape->keeps_all()), is_object});
        return true;
    }

    bool end() {
        if (skip_depth_ > 0) {
            --skip_depth_;
            return true;
        }
        Frame frame = frames_.back();
        frames_.pop_back();
        if (!frame.is_object) {
            stack_.push_array(frame.kept);
            return true;
        }
        if (!frame.keep_all && frame.shape && frame.shape->notes_size()) {
            stack_.push_key(SIZE_KEY);
            stack_.push_bool(frame.seen > 0);
            ++frame.kept;
        }
        stack_.push_object(frame.kept);
        return true;
    }

    const Shape& root_;
    bj::value_stack stack_;
    std::vector<Frame> frames_;
    Target key_target_{nullptr, false, false};
    std::string key_;
    std::size_t skip_depth_ = 0;
};

}  // namespace

Shape::Shape(std::initializer_list<std::pair<std::string_view, Shape>> members) {
    members_.reserve(members.size());
    for (const auto& [key, shape] : members) members_.emplace_back(std::string(key), shape);
}

const Shape* Shape::member(std::string_view key) const {
    for (const auto& [name, shape] : members_)
        if (name == key) return &shape;
    return nullptr;
}

struct ProjectionParser::Impl {
    Impl(const Shape& shape, std::string what) : parser(bj::parse_options{}, shape), what(std::move(what)) {}
    [[noreturn]] void fail(error_code ec) const {
        throw UnexpectedAnswer(what + " is not valid JSON: " + ec.message());
    }

    bj::basic_parser<Projector> parser;
    std::string what;
};

ProjectionParser::ProjectionParser(const Shape& shape, std::string what)
    : impl_(std::make_unique<Impl>(shape, std::move(what))) {}

ProjectionParser::~ProjectionParser() = default;

void ProjectionParser::write(std::string_view piece) {
    error_code ec;
    const std::size_t used = impl_->parser.write_some(true, piece.data(), piece.size(), ec);
    if (!ec && used < piece.size()) ec = bj::error::extra_data;
    if (ec) impl_->fail(ec);
}

bj::value ProjectionParser::finish() {
    error_code ec;
    impl_->parser.write_some(false, nullptr, 0, ec);
    if (ec) impl_->fail(ec);
    return impl_->parser.handler().release();
}

bj::value parse_projected(std::string_view text, const Shape& shape, std::string_view what) {
    ProjectionParser parser(shape, std::string(what));
    parser.write(text);
    return parser.finish();
}

bool had_members(const bj::object& object) {
    const bj::value* mark = object.if_contains(SIZE_KEY);
    return mark ? mark->as_bool() : !object.empty();
}

}  // namespace wayfold::net
