// One exchange with Radarr or Sonarr for a catalogue request: a fresh client built from the stored
// settings of its server, closed once the exchange is done. Any outside server's client is built
// of stored settings as stored_client builds it.
#pragma once
#include "app/app.hpp"
#include "core/async.hpp"
#include "core/config.hpp"
#include "net/closing.hpp"
#include "net/errors.hpp"
#include "services/arr_client.hpp"

#include <type_traits>

namespace wayfold::routers {

// The client `make` builds of stored settings. Settings saved before they were checked may make
// no address; that is the server's failure as the user sees it (a 502 naming the server and the
// setting, as the route documents), and nothing is sent.
template <class Client, class Make>
Client stored_client(Make make) {
    try {
        return make();
    } catch (const net::InvalidUrlError& error) {
        throw OutsideError(Client::SERVICE, std::string("the saved settings make no address: ") + error.what());
    }
}

// `section` picks the client's settings from the configuration (&AppConfig::radarr, for instance).
template <class Client, class Operation>
auto with_arr(const AppContext& context, ArrConfig AppConfig::*section, Operation operation)
    -> std::invoke_result_t<Operation, Client&> {
    // On the pool: a changed file is read again there, never on the event loop.
    const ArrConfig settings =
        co_await run_blocking(context.worker, [&] { return (*context.settings->current()).*section; });
    Client client = stored_client<Client>([&] {
        return Client(settings.host, settings.port, settings.api_key, settings.base_url,
                      context.outside_timeouts.value_or(services::ARR_TIMEOUTS),
                      net::Tls{settings.https, settings.certificate_sha256});
    });
    co_return co_await net::use_then_close(client, [&] { return operation(client); });
}

}  // namespace wayfold::routers
