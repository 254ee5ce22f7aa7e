/*
 * Fetches lists and connection status over HTTP for the server clients built on it, and reads
 * fields out of the items they list. The tag list is parsed from a finished body, whereas
 * `read_list` feeds the parser piece by piece as the body arrives. Both turn an answer of the
 * wrong form into an `OutsideError` that carries the server's name, while the connection tests
 * turn a failed exchange into a result instead.
 */
#include "services/arr_client.hpp"

#include "core/text.hpp"
#include "net/errors.hpp"
#include "net/url.hpp"

namespace wayfold::services {

namespace asio = boost::asio;

namespace {

// Must name each field that `read_tag` requires, since elements are kept only as far as this shape
// reaches.
const net::Shape TAG_SHAPE{{"id", {}}, {"label", {}}};

std::optional<TagRecord> read_tag(const net::AnswerObject& item) {
    return TagRecord{item.required_int("id"), item.required_string("label")};
}

}  // namespace

// `http_` is built from the member `service_`, the parameter having been moved from, so `service_`
// must stay declared before `http_`.
ArrClient::ArrClient(std::string service, const std::string& host, std::int64_t port, const std::string& api_key,
                     const std::string& base_url, net::Timeouts timeouts, net::Tls tls)
    : service_(std::move(service)),
      http_({.base_url = net::server_url(host, port, base_url, tls.https),
             .headers = {{"X-Api-Key", api_key}},
             .timeouts = timeouts,
             .service = service_,
             .certificate_sha256 = std::move(tls.certificate_sha256)}) {}

asio::awaitable<std::vector<TagRecord>> ArrClient::get_tags() {
    const auto response = co_await http_.get("/api/v3/tag");
    if (!response.judge(net::StatusRule::ok_or_none)) co_return std::vector<TagRecord>{};
    const std::string what = service_ + " tag list";
    std::vector<TagRecord> tags;
    try {
        // The parser's callback holds references to `what` and `tags`, so both must outlive it.
        net::ListParser parser(TAG_SHAPE, what, record_maker(what, read_tag, tags));
        parser.write(response.body);
        parser.finish();
    } catch (const net::UnexpectedAnswer& error) {
        throw OutsideError(service_, error.what());  // the text names the list and the element
    }
    co_return tags;
}

asio::awaitable<void> ArrClient::read_list(std::string path, net::ListParser& parser, net::StatusRule rule) {
    const net::BodySink sink = [&parser](std::string_view piece) { parser.write(piece); };
    const net::Query no_query;
    try {
        const auto response = co_await http_.get(path, no_query, sink, net::LIST_ANSWER_LIMIT, rule);
        // Judged before `finish`, so a refused status is reported as such and not as an incomplete
        // list.
        response.judge(rule);
        parser.finish();
    } catch (const net::UnexpectedAnswer& error) {
        throw OutsideError(service_, error.what());  // the text names the list and the element
    }
}

asio::awaitable<ConnectionResult> ArrClient::test_connection() { co_return co_await probe(false); }

asio::awaitable<ConnectionResult> ArrClient::check_connection() { co_return co_await probe(true); }

asio::awaitable<ConnectionResult> ArrClient::probe(bool with_reasons) {
    try {
        const auto response = co_await http_.get("/api/v3/system/status", {}, {}, net::PROBE_ANSWER_LIMIT);
        // A redirect too is told as its status here.
        if (response.status == 200) co_return ConnectionResult{true, std::nullopt, std::nullopt};
        // Without a known reason this falls through to the plain form: status 503 with body "busy"
        // gives "HTTP 503: busy".
        if (with_reasons)
            if (auto reason = status_reason(response, http_.https(), "API key"))
                co_return ConnectionResult{false, std::move(*reason), std::nullopt};
        co_return ConnectionResult{
            false, "HTTP " + std::to_string(response.status) + ": " + text::utf8_prefix(response.body, 200),
            std::nullopt};
    } catch (const net::HttpClientError& error) {
        co_return failed_connection(error);
    }
}

asio::awaitable<void> ArrClient::aclose() { co_await http_.aclose(); }

bool has_file(const net::AnswerObject& item, std::string_view file_key) {
    const auto flag = item.present("hasFile");
    // Only a boolean false counts as no; a flag of another type, such as 0, goes on to the file
    // check.
    if (!flag || (flag->is_bool() && !flag->get_bool())) return false;
    const auto file = item.object_or_none(file_key);
    return file && file->had_members();
}

std::optional<std::string> first_poster(const net::AnswerObject& item) {
    for (const net::AnswerObject image : item.objects("images")) {
        const auto type = image.member("coverType");
        if (!type) image.fail("coverType", "is missing");
        if (!type->is_string() || type->get_string() != "poster") continue;
        const auto url = image.member("remoteUrl");
        if (!url) image.fail("remoteUrl", "is missing");
        // A null address on the first poster ends the search; later posters are not tried.
        if (url->is_null()) return std::nullopt;
        return image.required_string("remoteUrl");
    }
    return std::nullopt;
}

}  // namespace wayfold::services
