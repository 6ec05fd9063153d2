#include "core/auth/finish_pending_login.hpp"

#include "core/auth/absolute_url.hpp"
#include "core/auth/password_login.hpp"
#include "core/auth/sso_login.hpp"
#include "core/rpc/objects.hpp"

namespace halvorsine::auth {

boost::asio::awaitable<Expected<std::shared_ptr<client::ClientState>, rpc::CoreError>>
finish_pending_login(PendingLogin& login, std::string redirect_url, std::string device_name) {
  auto state = rpc::take_pending_login_state(login);
  if (!state)
    co_return unexpected(std::move(state.error()));
  auto redirect = parse_absolute_url(redirect_url);
  if (!redirect) {
    // Spent either way: the OAuth request waiting in the client goes with it.
    if (state->oauth_state)
      state->client->oauth_abort_login(*state->oauth_state);
    co_return unexpected(std::move(redirect.error()));
  }
  if (state->oauth_state) {
    auto signed_in = co_await state->client->oauth_finish_login(std::string(redirect->buffer()),
                                                                *state->oauth_state);
    if (!signed_in)
      co_return unexpected(rpc::CoreError::sdk(signed_in.error().message()));
  } else {
    auto signed_in = co_await finish_sso_login(*state->client, *redirect, std::move(device_name));
    if (!signed_in)
      co_return unexpected(std::move(signed_in.error()));
  }
  co_return signed_in_state(std::move(state->client));
}

void abort_pending_login(PendingLogin& login) {
  // Dropping the taken state drops the client; single sign-on has nobody to tell, OAuth only
  // the client's own waiting request.
  auto taken = login.take_state();
  if (taken && taken->oauth_state)
    taken->client->oauth_abort_login(*taken->oauth_state);
}

}  // namespace halvorsine::auth
