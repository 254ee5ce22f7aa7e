// One exchange with Radarr or Sonarr for a catalogue request: a fresh client built from the stored
// settings of its server, closed once the exchange is done.
#pragma once
#include "app/app.hpp"
#include "core/async.hpp"
#include "core/config.hpp"
#include "net/closing.hpp"
#include "services/arr_client.hpp"

#include <type_traits>

namespace wayfold::routers {

// `section` picks the client's settings from the configuration (&AppConfig::radarr, for instance).
template <class Client, class Operation>
auto with_arr(const AppContext& context, ArrConfig AppConfig::*section, Operation operation)
    -> std::invoke_result_t<Operation, Client&> {
    // On the pool: a changed file is read again there, never on the event loop.
    const ArrConfig settings =
        co_await run_blocking(context.worker, [&] { return (*context.settings->current()).*section; });
    Client client(settings.host, settings.port, settings.api_key, settings.base_url,
                  context.outside_timeouts.value_or(services::ARR_TIMEOUTS));
    co_return co_await net::use_then_close(client, [&] { return operation(client); });
}

}  // namespace wayfold::routers
