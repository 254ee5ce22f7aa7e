// What the Radarr and Sonarr clients share: the base URL and API key header, the tags, a list
// read as it arrives, the connection test and the rule for an item that has a file. Each client
// keeps only what is its own.
#pragma once
#include "net/answer_object.hpp"
#include "net/http_client.hpp"
#include "net/json_projection.hpp"
#include "services/connection_result.hpp"

#include <boost/asio/awaitable.hpp>
#include <boost/describe.hpp>

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

namespace wayfold::services {

// One Radarr or Sonarr tag, served unchanged by the tag endpoints.
struct TagRecord {
    std::int64_t id = 0;
    std::string label;
    bool operator==(const TagRecord&) const = default;
};
BOOST_DESCRIBE_STRUCT(TagRecord, (), (id, label))

// Radarr and Sonarr answers are read with a 30-second limit on each step of an exchange.
inline constexpr net::Timeouts ARR_TIMEOUTS = net::Timeouts::all(std::chrono::seconds(30));

// The record type a list's reader makes of an element (it gives an optional one).
template <class Read>
using RecordOf = typename std::invoke_result_t<Read&, const net::AnswerObject&>::value_type;

// What a ListParser hands each element to: `read`'s record of it, if any, goes to `records`.
template <class Read>
net::ListParser::Element record_maker(const std::string& what, Read& read, std::vector<RecordOf<Read>>& records) {
    return [&what, &read, &records](const net::KeptValue& element, std::size_t index) {
        if (auto record = read(net::AnswerObject(element, what, index))) records.push_back(std::move(*record));
    };
}

class ArrClient {
public:
    // An answer other than 200 gives an empty list. A list that is not what the API promises
    // (see get_list) raises OutsideError naming the server, the list and the element.
    boost::asio::awaitable<std::vector<TagRecord>> get_tags();
    // GET /api/v3/system/status: connected on 200; otherwise why not (the status and the start of
    // the body, or the failure's text). Never throws for a failed exchange.
    boost::asio::awaitable<ConnectionResult> test_connection();
    // The same request, its failure told as a person can act on it (see status_reason), and a
    // refused certificate shown.
    boost::asio::awaitable<ConnectionResult> check_connection();
    boost::asio::awaitable<void> aclose();

    // The client's own HTTP instance, for requests of the Library API beyond the client's own.
    net::HttpClient& http() { return http_; }

protected:
    // Sends nothing. The base URL is "http://" (or with tls.https "https://") + host + ":" + port +
    // base_url, joined as they stand; an invalid one throws net::InvalidUrlError. `service` names
    // the server in failures.
    ArrClient(std::string service, const std::string& host, std::int64_t port, const std::string& api_key,
              const std::string& base_url, net::Timeouts timeouts, net::Tls tls);

    // A whole list, read as it arrives: each element, kept as far as `shape` reaches, goes to
    // `read` as soon as it is complete, and the records it makes are kept in order (an element it
    // gives none for is left out). `what` names the list in failures ("Radarr movie list,
    // element 3: ..."). An answer that `rule` does not take as the list raises; ok_or_none has no
    // list to give and is no rule for this. A body that is not the list, or an element that `read`
    // refuses (net::UnexpectedAnswer), raises OutsideError naming the server with that text.
    template <class Read>
    boost::asio::awaitable<std::vector<RecordOf<Read>>> get_list(std::string path, const net::Shape& shape,
                                                                 std::string what, Read read,
                                                                 net::StatusRule rule = net::StatusRule::success) {
        std::vector<RecordOf<Read>> records;
        net::ListParser parser(shape, what, record_maker(what, read, records));
        co_await read_list(std::move(path), parser, rule);
        co_return records;
    }

    const std::string& service() const { return service_; }

private:
    boost::asio::awaitable<ConnectionResult> probe(bool with_reasons);
    boost::asio::awaitable<void> read_list(std::string path, net::ListParser& parser, net::StatusRule rule);

    std::string service_;
    net::HttpClient http_;
};

// An item with a file: `hasFile` neither missing, null nor false, and `file_key` an object that
// had members.
bool has_file(const net::AnswerObject& item, std::string_view file_key);

// The remoteUrl of the first "poster" element of `images`.
std::optional<std::string> first_poster(const net::AnswerObject& item);

}  // namespace wayfold::services
