/*
 * Asks the homeserver's registration endpoint about a name through a client made for this one
 * question, without an access token. The answer can come by two routes: a boolean in a successful
 * reply, or a refusal whose error code means the name is taken.
 */
#include "core/account/username_available.hpp"

#include <nlohmann/json.hpp>

#include "core/account/unauthenticated_client.hpp"
#include "core/rpc/error_conversion.hpp"

namespace halvorsine::account {

boost::asio::awaitable<Expected<bool, rpc::CoreError>> username_available(std::string homeserver,
                                                                          std::string username) {
  auto client = co_await build_unauthenticated_client(std::move(homeserver));
  if (!client)
    co_return unexpected(std::move(client.error()));
  auto path =
      sdk::api::ApiPath("/_matrix/client/v3/register/available").query("username", username);
  auto answer = co_await (*client)->api().get(std::move(path), sdk::api::Access::none);
  if (!answer) {
    // Null when the failure carries no Matrix error, so it is tested before `errcode` is read.
    const auto* refusal = answer.error().matrix_error();
    if (refusal && refusal->errcode == "M_USER_IN_USE")
      co_return false;
    co_return unexpected(rpc::core_error_from_http(answer.error()));
  }
  const auto available = answer->is_object() ? answer->find("available") : answer->end();
  // The order of these checks matters: the iterator is dereferenced only once the member is known
  // to exist.
  if (!answer->is_object() || available == answer->end() || !available->is_boolean())
    co_return unexpected(rpc::CoreError::sdk("the server's answer lacks `available`"));
  co_return available->get<bool>();
}

}  // namespace halvorsine::account
