// The in-memory copy of a catalogue answer: empty until the first successful fetch, replaced only
// by a later successful fetch. Touched only on the event loop, so it needs no lock.
#pragma once
#include "http/message.hpp"

#include <boost/describe.hpp>

#include <memory>
#include <string>

namespace wayfold::routers {

// The query of a cached catalogue: refresh=true asks the server again.
struct RefreshQuery {
    bool refresh = false;
};
BOOST_DESCRIBE_STRUCT(RefreshQuery, (), (refresh))

class CatalogueCache {
public:
    bool filled() const { return body_ != nullptr; }
    // The list is kept as the JSON text it is answered with: a cached answer costs no encoding.
    void fill(std::string json_body) { body_ = std::make_shared<const std::string>(std::move(json_body)); }
    http::Response answer() const { return http::text_response(200, *body_, "application/json"); }
    // Shared, so that a reader keeps its text while a refresh replaces it.
    std::shared_ptr<const std::string> body() const { return body_; }

private:
    std::shared_ptr<const std::string> body_;
};

}  // namespace wayfold::routers
