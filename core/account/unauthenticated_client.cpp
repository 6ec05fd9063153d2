/*
 * Builds a client on the executor of the calling coroutine with nothing but the server set,
 * converts a failed build into a `CoreError`, and otherwise moves the client out to the caller.
 */
#include "core/account/unauthenticated_client.hpp"

#include <boost/asio/this_coro.hpp>

#include "core/rpc/error_conversion.hpp"

namespace halvorsine::account {

boost::asio::awaitable<Expected<client::SdkClient, rpc::CoreError>> build_unauthenticated_client(
    std::string homeserver) {
  auto builder = client::new_client_builder(co_await boost::asio::this_coro::executor);
  builder.server_name_or_homeserver_url(std::move(homeserver));
  auto built = co_await builder.build();
  if (!built)
    co_return unexpected(rpc::core_error_from_client_build(built.error().error));
  co_return std::move(*built);
}

}  // namespace halvorsine::account
