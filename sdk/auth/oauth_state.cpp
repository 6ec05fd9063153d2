/*
 * Keeps OAuth data shared between threads behind one mutex. Readers get copies, which stay valid
 * when another thread replaces the value. A pending authorization is added under its state and
 * leaves once, through `take_pending`.
 */
#include "sdk/auth/oauth_state.hpp"

namespace halvorsine::sdk::auth {

std::optional<std::string> OAuthState::client_id() const {
  std::lock_guard lock(mutex_);
  return client_id_;
}

void OAuthState::set_client_id(std::optional<std::string> client_id) {
  std::lock_guard lock(mutex_);
  client_id_ = std::move(client_id);
}

std::optional<AuthorizationServerMetadata> OAuthState::metadata() const {
  std::lock_guard lock(mutex_);
  return metadata_;
}

void OAuthState::set_metadata(AuthorizationServerMetadata metadata) {
  std::lock_guard lock(mutex_);
  metadata_ = std::move(metadata);
}

void OAuthState::add_pending(std::string state, PendingAuthorization pending) {
  std::lock_guard lock(mutex_);
  // A second request under the same state replaces the first.
  pending_.insert_or_assign(std::move(state), std::move(pending));
}

// Lookup and removal happen under one lock, so of two callers with the same state only one gets
// the request.
std::optional<PendingAuthorization> OAuthState::take_pending(const std::string& state) {
  std::lock_guard lock(mutex_);
  auto found = pending_.find(state);
  if (found == pending_.end())
    return std::nullopt;
  PendingAuthorization taken = std::move(found->second);
  pending_.erase(found);
  return taken;
}

bool OAuthState::has_pending(const std::string& state) const {
  std::lock_guard lock(mutex_);
  return pending_.contains(state);
}

}  // namespace halvorsine::sdk::auth
