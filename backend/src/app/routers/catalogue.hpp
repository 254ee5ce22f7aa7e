// The two routes every Radarr or Sonarr catalogue has: its list, kept until a refresh asks again,
// and its tags.
#pragma once
#include "app/routers/arr_exchange.hpp"
#include "app/routers/catalogue_cache.hpp"
#include "app/routers/routers.hpp"
#include "core/error_kinds.hpp"
#include "core/json/writer.hpp"

#include <boost/asio/awaitable.hpp>

#include <memory>
#include <string>
#include <vector>

namespace wayfold::routers {

struct CatalogueDocs {
    std::string list;  // the summary of the list route
    std::string tags;  // the summary of the tags route
};

// The cached list's text, asked of the server first when the cache is empty or `refresh` is set.
template <class Client, class Record>
boost::asio::awaitable<std::shared_ptr<const std::string>> cached_list(
    const AppContext& context, ArrConfig AppConfig::*section,
    boost::asio::awaitable<std::vector<Record>> (Client::*list)(), CatalogueCache& cache, bool refresh) {
    if (!cache.filled() || refresh) {
        const auto records =
            co_await with_arr<Client>(context, section, [list](Client& client) { return (client.*list)(); });
        cache.fill(json::write(records));
    }
    co_return cache.body();
}

// GET "" (cached; ?refresh=true asks the server again) answering what `list` gives, and GET /tags.
// `section` picks the server's settings (&AppConfig::radarr, for instance). The cache is answered
// for the routes that read the same list.
template <class Client, class Record>
std::shared_ptr<CatalogueCache> register_catalogue(http::RouteGroup& group, const AppContext& context,
                                                   ArrConfig AppConfig::*section,
                                                   boost::asio::awaitable<std::vector<Record>> (Client::*list)(),
                                                   CatalogueDocs docs) {
    auto cache = std::make_shared<CatalogueCache>();
    group
        .async<http::Query<RefreshQuery>>(
            http::Verb::get, "",
            [&context, section, list, cache](http::RequestContext&,
                                             const RefreshQuery& query) -> boost::asio::awaitable<http::Reply> {
                co_await cached_list(context, section, list, *cache, query.refresh);
                co_return cache->answer();
            })
        .doc(std::move(docs.list), http::answer<std::vector<Record>>(), {ErrorKind::outside});
    group
        .async(http::Verb::get, "/tags",
               [&context, section](http::RequestContext&) -> boost::asio::awaitable<http::Reply> {
                   const auto tags =
                       co_await with_arr<Client>(context, section, [](Client& client) { return client.get_tags(); });
                   co_return record_response(tags);
               })
        .doc(std::move(docs.tags), http::answer<std::vector<services::TagRecord>>(), {ErrorKind::outside});
    return cache;
}

}  // namespace wayfold::routers
