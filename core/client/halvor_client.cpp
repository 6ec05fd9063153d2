/*
 * Answers from one of two sources, settled at construction: a live `ClientState`, or fixed values
 * when there is none. The members are const, so an object never changes from one to the other, and
 * the null check on the state is what tells them apart.
 */
#include "core/client/halvor_client.hpp"

#include <nlohmann/json.hpp>

#include "core/client/sync_service.hpp"
#include "core/rpc/objects.hpp"

namespace halvorsine::client {

HalvorClient::HalvorClient(std::shared_ptr<ClientState> state) : state_(std::move(state)) {}

HalvorClient::HalvorClient(std::optional<std::string> user_id,
                           std::optional<records::Session> session)
    : fixed_user_id_(std::move(user_id)), fixed_session_(std::move(session)) {}

records::JsonValue HalvorClient::props() const {
  return rpc::client_props(*this);
}

boost::asio::awaitable<void> HalvorClient::stop_after_reset() {
  // The awaitable starts suspended, so sync is stopped only once the caller awaits or spawns it.
  if (state_)
    stop_sync_service(*state_);
  co_return;
}

Expected<std::shared_ptr<ClientState>, rpc::CoreError> HalvorClient::state() const {
  if (!state_)
    return unexpected(rpc::CoreError::sdk("this HalvorClient has no account"));
  return state_;
}

std::optional<std::string> HalvorClient::own_user_id() const {
  // The `client::` is needed: a bare name would find this member instead of the free function.
  return state_ ? client::own_user_id(*state_) : fixed_user_id_;
}

Expected<records::Session, rpc::CoreError> HalvorClient::session() const {
  if (state_)
    return session_of(*state_);
  if (!fixed_session_)
    return unexpected(rpc::CoreError::not_signed_in());
  return *fixed_session_;
}

}  // namespace halvorsine::client
