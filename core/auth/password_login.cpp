/*
 * Signs in with a password in three steps: build the client over its store, log in, and wrap the
 * client in a `ClientState`. The last two steps are functions of their own, so a login can run on
 * a client that already exists, and other ways of signing in can end with the same wrapping.
 */
#include "core/auth/password_login.hpp"

#include "core/client/build_client.hpp"
#include "core/rpc/error_conversion.hpp"

namespace halvorsine::auth {

boost::asio::awaitable<Expected<std::shared_ptr<client::ClientState>, rpc::CoreError>>
login_password(std::string homeserver, std::string user, std::string password,
               std::string device_name, records::StoreConfig store) {
  auto client = co_await client::build_client(std::move(homeserver), std::move(store));
  if (!client)
    co_return unexpected(std::move(client.error()));
  // Borrows the client by reference; it is handed over only after the login has succeeded.
  auto signed_in = co_await sign_in_by_password(**client, std::move(user), std::move(password),
                                                std::move(device_name));
  if (!signed_in)
    co_return unexpected(std::move(signed_in.error()));
  co_return signed_in_state(std::move(*client));
}

boost::asio::awaitable<Expected<Unit, rpc::CoreError>> sign_in_by_password(
    sdk::client::Client& client, std::string user, std::string password, std::string device_name) {
  sdk::client::PasswordLoginRequest request{std::move(user), std::move(password),
                                            std::move(device_name)};
  auto signed_in = co_await client.login_password(std::move(request));
  if (!signed_in)
    co_return unexpected(rpc::core_error_from_login(signed_in.error()));
  co_return Unit{};
}

Expected<std::shared_ptr<client::ClientState>, rpc::CoreError> signed_in_state(
    std::shared_ptr<sdk::client::Client> client) {
  auto state = client::new_client_state(std::move(client));
  // Proves that the signed-in client really has a session. The session itself is not kept, and
  // without one the new state is dropped and the error returned.
  if (auto session = client::session_of(*state); !session)
    return unexpected(std::move(session.error()));
  return state;
}

}  // namespace halvorsine::auth
