#include "net/json_projection.hpp"

#include "net/errors.hpp"
#include "net/json_mending.hpp"

#include <boost/json/basic_parser_impl.hpp>

#include <algorithm>
#include <bit>
#include <exception>
#include <optional>
#include <string>

namespace wayfold::net {

namespace bj = boost::json;
using boost::system::error_code;
using Kind = KeptValue::Kind;

namespace {

// A basic_parser handler that builds each element of the root array, as far as the shape keeps
// it, and hands it on once complete; dropped containers are skipped by depth counting.
class Projector {
public:
    static constexpr std::size_t max_object_size = std::size_t(-1);
    static constexpr std::size_t max_array_size = std::size_t(-1);
    static constexpr std::size_t max_key_size = std::size_t(-1);
    static constexpr std::size_t max_string_size = std::size_t(-1);

    Projector(const Shape& element_shape, ListParser::Element element, KeptLimits limits)
        : element_shape_(element_shape), hand_to_(std::move(element)), limits_(limits) {}

    bool not_a_list() const { return root_ == Root::other; }
    const std::exception_ptr& failure() const { return failure_; }
    // The limit that kept values went past, which stopped the parser; none if they did not.
    std::optional<std::string> past_limit() const { return past_limit_; }

    bool on_document_begin(error_code&) { return true; }
    bool on_document_end(error_code&) { return true; }

    bool on_object_begin(error_code& ec) { return !begin(Kind::object) || within_limits(ec); }
    bool on_array_begin(error_code& ec) { return !begin(Kind::array) || within_limits(ec); }
    bool on_object_end(std::size_t, error_code&) { return end(); }
    bool on_array_end(std::size_t, error_code&) { return end(); }

    bool on_key_part(bj::string_view part, std::size_t, error_code& ec) {
        if (skip_depth_ > 0) return true;
        // A key longer than every member the shape keeps names none of them: the rest of it
        // need not be held to know.
        const Frame& frame = frames_.back();
        if (!frame.keep_all && key_.size() > frame.shape->longest_key()) return true;
        key_.append(part.data(), part.size());
        return within_limits(ec);
    }
    bool on_key(bj::string_view part, std::size_t, error_code& ec) {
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
            key_at_ = kept_.chars.size();
            key_size_ = key.size();
            kept_.chars.append(key);
        }
        key_.clear();
        return !key_target_.keep || within_limits(ec);
    }

    bool on_string_part(bj::string_view part, std::size_t, error_code& ec) {
        if (!keeps_scalar()) return true;
        if (!in_string_) {
            if (between_elements()) clear();
            string_at_ = kept_.chars.size();
            in_string_ = true;
        }
        kept_.chars.append(part.data(), part.size());
        return within_limits(ec);
    }
    bool on_string(bj::string_view part, std::size_t, error_code& ec) {
        if (!scalar_begins()) return true;
        if (!in_string_) string_at_ = kept_.chars.size();
        in_string_ = false;
        kept_.chars.append(part.data(), part.size());
        scalar(Kind::string, string_at_, kept_.chars.size() - string_at_);
        return within_limits(ec);
    }
    bool on_number_part(bj::string_view, error_code&) { return true; }
    bool on_int64(std::int64_t i, bj::string_view, error_code& ec) {
        if (!scalar_begins()) return true;
        scalar(Kind::int64, std::bit_cast<std::uint64_t>(i));
        return within_limits(ec);
    }
    bool on_uint64(std::uint64_t u, bj::string_view, error_code& ec) {
        if (!scalar_begins()) return true;
        scalar(Kind::uint64, u);
        return within_limits(ec);
    }
    bool on_double(double d, bj::string_view, error_code& ec) {
        if (!scalar_begins()) return true;
        scalar(Kind::real, std::bit_cast<std::uint64_t>(d));
        return within_limits(ec);
    }
    bool on_bool(bool b, error_code& ec) {
        if (!scalar_begins()) return true;
        scalar(Kind::boolean, b);
        return within_limits(ec);
    }
    bool on_null(error_code& ec) {
        if (!scalar_begins()) return true;
        scalar(Kind::null, 0);
        return within_limits(ec);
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
        std::size_t node;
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

    void clear() {
        kept_.nodes.clear();
        kept_.chars.clear();
    }

    // What the element being read keeps, a key still in parts included.
    std::size_t kept_size() const { return kept_.nodes.size() * sizeof(KeptNode) + kept_.chars.size() + key_.size(); }

    // Stops the parser once kept values go past a limit: holding them is what a limit prevents.
    bool within_limits(error_code& ec) {
        const std::size_t size = kept_size();
        if (size > limits_.element)
            past_limit_ = "element " + std::to_string(index_) + " keeps more than " + size_text(limits_.element) +
                          ", the most one element may";
        else if (list_kept_ + size > limits_.list)
            past_limit_ = "the elements keep more than " + size_text(limits_.list) + ", the most one list may";
        else
            return true;
        ec = bj::error::exception;
        return false;
    }

    static std::string size_text(std::uint64_t bytes) {
        return bytes % (1 << 20) == 0 ? std::to_string(bytes >> 20) + " MiB" : std::to_string(bytes) + " bytes";
    }

    // A scalar value begins: whether it is kept. The root itself is not an array when it is one.
    bool scalar_begins() {
        if (root_ == Root::none) root_ = Root::other;
        if (!keeps_scalar()) return false;
        if (between_elements() && !in_string_) clear();
        return true;
    }

    // A new value in the element: counted in its container, with its key in an object's.
    KeptNode& add(Kind kind) {
        KeptNode node;
        node.kind = kind;
        if (!frames_.empty()) {
            const Frame& frame = frames_.back();
            ++kept_.nodes[frame.node].size;
            if (frame.is_object) {
                node.key_at = static_cast<std::uint32_t>(key_at_);
                node.key_size = static_cast<std::uint32_t>(key_size_);
            }
        }
        return kept_.nodes.emplace_back(node);
    }

    void scalar(Kind kind, std::uint64_t value, std::size_t size = 0) {
        KeptNode& node = add(kind);
        node.value = value;
        node.size = static_cast<std::uint32_t>(size);
        if (between_elements()) hand_on();
    }

    // Whether the container opening now is kept.
    bool begin(Kind kind) {
        if (skip_depth_ > 0) {
            ++skip_depth_;
            return false;
        }
        if (root_ == Root::none) {
            root_ = kind == Kind::array ? Root::list : Root::other;
            if (root_ == Root::other) skip_depth_ = 1;
            return false;
        }
        const Target where = target();
        if (!where.keep) {
            skip_depth_ = 1;
            return false;
        }
        if (between_elements()) clear();
        add(kind);
        frames_.push_back(
            {where.shape, where.keep_all || where.shape->keeps_all(), kind == Kind::object, kept_.nodes.size() - 1});
        return true;
    }

    bool end() {
        if (skip_depth_ > 0) {
            --skip_depth_;
            return true;
        }
        if (frames_.empty()) return true;  // the root array
        const Frame frame = frames_.back();
        frames_.pop_back();
        KeptNode& node = kept_.nodes[frame.node];
        node.extent = static_cast<std::uint32_t>(kept_.nodes.size() - frame.node);
        if (frame.is_object)
            node.had_members = !frame.keep_all && frame.shape->notes_size() ? frame.seen > 0 : node.size > 0;
        if (between_elements()) hand_on();
        return true;
    }

    // The element is complete. A failure is kept for finish(), which raises it only once the
    // whole text has proved to be JSON.
    void hand_on() {
        list_kept_ += kept_size();
        try {
            hand_to_(KeptValue(kept_, 0), index_);
        } catch (...) {
            failure_ = std::current_exception();
        }
        clear();
        ++index_;
    }

    const Shape& element_shape_;
    ListParser::Element hand_to_;
    KeptLimits limits_;
    std::uint64_t list_kept_ = 0;  // by the elements handed on
    std::optional<std::string> past_limit_;
    KeptElement kept_;
    std::vector<Frame> frames_;  // the open containers of the element being read
    Root root_ = Root::none;
    Target key_target_{nullptr, false, false};
    std::string key_;  // a key that came in parts
    std::size_t key_at_ = 0, key_size_ = 0;
    std::size_t skip_depth_ = 0;
    bool in_string_ = false;  // a kept string's first parts are in
    std::size_t string_at_ = 0;
    std::size_t index_ = 0;
    std::exception_ptr failure_;
};

}  // namespace

Shape::Shape(std::initializer_list<std::pair<std::string_view, Shape>> members) {
    members_.reserve(members.size());
    for (const auto& [key, shape] : members) {
        members_.emplace_back(std::string(key), shape);
        if (key.size() < 64) lengths_ |= std::uint64_t(1) << key.size();
        longest_key_ = std::max(longest_key_, key.size());
    }
}

const Shape* Shape::member(std::string_view key) const {
    // Most keys of an answer are dropped ones, and most of those have a length no kept key has.
    if (key.size() < 64 && !(lengths_ >> key.size() & 1)) return nullptr;
    for (const auto& [name, shape] : members_)
        if (same_key(name, key)) return &shape;
    return nullptr;
}

std::string json_failure_text(error_code ec) {
    // Boost.JSON names a bad unicode escape after the path that read it, and which path reads it
    // depends on where the pieces were cut: a lone low surrogate is an "illegal leading surrogate"
    // when its escape arrives whole, an "illegal trailing surrogate" when the parser resumes inside
    // it; a high one followed by another escape than a low one, a missing hex digit when resumed.
    if (ec == bj::error::illegal_leading_surrogate || ec == bj::error::illegal_trailing_surrogate ||
        ec == bj::error::expected_hex_digit)
        return "invalid \\u escape";
    return ec.message();
}

namespace {

// The mender never lets the parser see more than its depth.
bj::parse_options mended_options() {
    bj::parse_options options;
    options.max_depth = JsonMender::MAX_DEPTH + 1;
    return options;
}

}  // namespace

struct ListParser::Impl {
    Impl(const Shape& shape, std::string what, Element element, KeptLimits limits)
        : parser(mended_options(), shape, std::move(element), limits), what(std::move(what)) {}

    // Hands mended text to the parser; `more` is false at the end.
    void parse(std::string_view mended, bool more) {
        error_code ec;
        const std::size_t used = parser.write_some(more, mended.data(), mended.size(), ec);
        if (!ec && used < mended.size()) ec = bj::error::extra_data;
        if (!ec) return;
        if (const auto limit = parser.handler().past_limit()) throw UnexpectedAnswer(what + ", " + *limit);
        throw UnexpectedAnswer(what + " is not valid JSON: " + json_failure_text(ec));
    }

    bj::basic_parser<Projector> parser;
    std::string what;
    JsonMender mender;
};

ListParser::ListParser(const Shape& element_shape, std::string what, Element element, KeptLimits limits)
    : impl_(std::make_unique<Impl>(element_shape, std::move(what), std::move(element), limits)) {}

ListParser::~ListParser() = default;

void ListParser::write(std::string_view piece) { impl_->parse(impl_->mender.mend(piece), true); }

void ListParser::finish() {
    impl_->parse(impl_->mender.finish(), false);
    const Projector& projector = impl_->parser.handler();
    if (projector.not_a_list()) throw UnexpectedAnswer(impl_->what + " is not a JSON array");
    if (projector.failure()) std::rethrow_exception(projector.failure());
}

}  // namespace wayfold::net
