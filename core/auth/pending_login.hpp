#pragma once

#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "core/rpc/rpc_object.hpp"
#include "sdk/client/client.hpp"

namespace halvorsine::auth {

// What a browser sign-in started by `startOAuthLogin` or `startSsoLogin` needs to finish: the
// address the page opens, the OAuth state when the sign-in uses OAuth (none for single sign-on),
// and the account's client, already built over its store.
struct PendingSignIn {
  std::string url;
  std::optional<std::string> oauth_state{};
  std::shared_ptr<sdk::client::Client> client{};
};

// One browser sign-in in progress, as the page holds it by handle. Its URL is fixed when it is
// made; its pending state can be taken once, by `finish` or `abort`, whichever comes first.
class PendingLogin : public rpc::RpcObject {
 public:
  static constexpr std::string_view kRpcClass = "PendingLogin";

  PendingLogin(std::string url, PendingSignIn state);

  std::string_view rpc_class() const override { return kRpcClass; }
  // {"url": …}
  records::JsonValue props() const override;

  const std::string& url() const { return url_; }
  // Moves the pending state out, leaving the slot empty for good; nothing when it was taken
  // already. Of two concurrent takers exactly one gets the state.
  std::optional<PendingSignIn> take_state();

 private:
  const std::string url_;
  std::mutex state_mutex_;
  std::optional<PendingSignIn> state_;
};

}  // namespace halvorsine::auth
