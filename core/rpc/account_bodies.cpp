/*
 * Forwards registration and password reset to the account functions and shapes their outcomes for
 * the RPC layer. None of the bodies takes an existing client. Arguments are moved along, and
 * errors pass through unchanged.
 */
#include "core/rpc/account_bodies.hpp"

#include "core/account/password_reset.hpp"
#include "core/account/register_account.hpp"

namespace halvorsine::rpc {

boost::asio::awaitable<Expected<std::shared_ptr<HalvorClient>, CoreError>> rpc_client_register(
    std::string homeserver, std::string username, std::string password, std::string device_name,
    std::optional<std::string> token, records::StoreConfig store) {
  auto state = co_await account::register_account(std::move(homeserver), std::move(username),
                                                  std::move(password), std::move(device_name),
                                                  std::move(token), std::move(store));
  if (!state)
    co_return unexpected(std::move(state.error()));
  // The `HalvorClient` is made only once registration has succeeded, and it takes over the new
  // state.
  co_return std::make_shared<HalvorClient>(std::move(*state));
}

boost::asio::awaitable<Expected<std::string, CoreError>> rpc_client_request_password_reset(
    std::string homeserver, std::string email, std::string client_secret,
    std::uint32_t send_attempt) {
  co_return co_await account::request_password_reset(std::move(homeserver), std::move(email),
                                                     std::move(client_secret), send_attempt);
}

// In the Matrix email flow `sid` and `client_secret` together name the validation session, so the
// secret must be the one given to `rpc_client_request_password_reset`.
boost::asio::awaitable<Expected<NullResult, CoreError>> rpc_client_reset_password(
    std::string homeserver, std::string new_password, std::string client_secret, std::string sid,
    bool logout_devices) {
  auto done =
      co_await account::reset_password(std::move(homeserver), std::move(new_password),
                                       std::move(client_secret), std::move(sid), logout_devices);
  if (!done)
    co_return unexpected(std::move(done.error()));
  // Success has no value to report, so a null result stands for it.
  co_return NullResult{};
}

}  // namespace halvorsine::rpc
