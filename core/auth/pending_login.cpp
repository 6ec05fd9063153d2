/*
 * Hands out a browser sign-in's pending state a single time under a mutex, while its URL stays
 * readable.
 */
#include "core/auth/pending_login.hpp"

#include <nlohmann/json.hpp>

#include "core/rpc/objects.hpp"

namespace halvorsine::auth {

PendingLogin::PendingLogin(std::string url, PendingSignIn state)
    : url_(std::move(url)), state_(std::move(state)) {}

records::JsonValue PendingLogin::props() const {
  return rpc::pending_login_props(url_);
}

std::optional<PendingSignIn> PendingLogin::take_state() {
  std::lock_guard lock(state_mutex_);
  std::optional<PendingSignIn> taken = std::move(state_);
  // A moved-from optional still holds a value, so without this reset a second taker would get an
  // emptied state.
  state_.reset();
  return taken;
}

}  // namespace halvorsine::auth
