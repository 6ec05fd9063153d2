/*
 * Derives the server from the signed-in user id, chooses where to ask, and fetches the document
 * with a short-lived second client. Each step that fails ends in none, so callers cannot tell the
 * reasons apart.
 */
#include "core/client/own_well_known.hpp"

#include "core/client/build_client.hpp"
#include "core/client/client_environment.hpp"
#include "sdk/api/api_path.hpp"
#include "sdk/api/discovery.hpp"
#include "sdk/client/client_builder.hpp"
#include "sdk/ids/server_name.hpp"

namespace halvorsine::client {

boost::asio::awaitable<std::optional<nlohmann::json>> fetch_own_well_known(
    const sdk::client::Client& client) {
  const auto own = client.user_id();
  if (!own)
    co_return std::nullopt;
  const auto server = sdk::ids::parse_server_name(own->server_name());
  if (!server)
    co_return std::nullopt;
  // This is a copy, so the environment's lock is not held during the request.
  const auto locate = client_environment().discovery_locator;
  const auto place = locate ? locate(*server, false) : sdk::api::discovery_base_url(*server, false);
  // The new client shares the caller's executor but is given no session.
  auto builder = new_client_builder(client.executor());
  builder.homeserver_url(place.as_string());
  auto built = co_await builder.build();
  if (!built)
    co_return std::nullopt;
  auto document = co_await (*built)->api().get(sdk::api::ApiPath("/.well-known/matrix/client"),
                                               sdk::api::Access::none);
  if (!document)
    co_return std::nullopt;
  co_return std::move(*document);
}

}  // namespace halvorsine::client
