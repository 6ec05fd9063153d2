#include "core/client/halvor_client.hpp"

#include <nlohmann/json.hpp>

#include "core/rpc/objects.hpp"

namespace halvorsine::client {

HalvorClient::HalvorClient(std::optional<std::string> user_id,
                           std::optional<records::Session> session)
    : user_id_(std::move(user_id)), session_(std::move(session)) {}

records::JsonValue HalvorClient::props() const {
  return rpc::client_props(*this);
}

std::optional<std::string> HalvorClient::own_user_id() const {
  return user_id_;
}

Expected<records::Session, rpc::CoreError> HalvorClient::session() const {
  std::lock_guard lock(session_mutex_);
  if (!session_)
    return unexpected(rpc::CoreError::not_signed_in());
  return *session_;
}

}  // namespace halvorsine::client
