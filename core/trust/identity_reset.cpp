#include "core/trust/identity_reset.hpp"

#include <boost/asio/experimental/awaitable_operators.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <nlohmann/json.hpp>

#include "core/account/reauthentication.hpp"
#include "core/client/sync_service.hpp"
#include "core/rpc/error_conversion.hpp"
#include "sdk/api/uia_challenge.hpp"
#include "sdk/crypto/encryption.hpp"

namespace halvorsine::trust {
namespace {

using boost::asio::awaitable;
using records::UiaOutcome;
using rpc::CoreError;

constexpr const char* kCancelledText = "identity reset cancelled";

// The stages by which a server asks an OAuth account to approve the reset in the browser.
constexpr const char* kApprovalStages[] = {"org.matrix.cross_signing_reset", "m.oauth"};

// The address where the user approves the reset, when the challenge asks for an approval.
std::optional<std::string> approval_url_of(const sdk::api::UiaChallenge& challenge) {
  if (!challenge.params_json)
    return std::nullopt;
  const auto params = nlohmann::json::parse(*challenge.params_json, nullptr, false);
  if (!params.is_object())
    return std::nullopt;
  for (const char* stage : kApprovalStages) {
    const auto found = params.find(stage);
    if (found != params.end() && found->is_object() && found->contains("url") &&
        (*found)["url"].is_string())
      return (*found)["url"].get<std::string>();
  }
  return std::nullopt;
}

// The authentication to send with the upload, and whether it is a password.
struct PreparedAuth {
  std::optional<sdk::api::UiaAuthData> data;
  bool password = false;
};

Expected<PreparedAuth, CoreError> prepare_auth(const sdk::client::Client& client,
                                               records::UiaAuth answer,
                                               const sdk::api::UiaChallenge& challenge) {
  auto* password = std::get_if<records::UiaAuth::Password>(&answer.value);
  if (password && !password->session)
    password->session = challenge.session;
  auto built = account::build_uia_auth(client, answer);
  if (!built)
    return unexpected(std::move(built.error()));
  const bool is_password = built->type() == "m.login.password";
  return PreparedAuth{std::move(*built), is_password};
}

// The two phases: a new identity made and offered to the server without authentication; when
// the server wants some, the upload again with the answer (or, for an approval in the browser,
// until the user has given it).
awaitable<Expected<UiaOutcome, CoreError>> reset_cross_signing_identity(
    std::shared_ptr<client::ClientState> state, std::optional<records::UiaAuth> auth,
    ApprovalUrlSink approval_url) {
  auto encryption = co_await state->client->encryption();
  if (!encryption)
    co_return unexpected(rpc::core_error_from_sdk(encryption.error()));
  auto reset = co_await (*encryption)->start_identity_reset();
  if (!reset)
    co_return unexpected(rpc::core_error_from_recovery(reset.error()));
  auto first = co_await (*reset)->upload(std::nullopt);
  if (first)
    co_return UiaOutcome{UiaOutcome::Done{}};
  const auto challenge = sdk::api::uia_challenge(first.error());
  if (!challenge)
    co_return unexpected(rpc::core_error_from_sdk(first.error()));

  PreparedAuth prepared;
  const auto approval = approval_url_of(*challenge);
  if (approval) {
    // Whatever came with the call is not used: the approval is the user's answer.
    approval_url(*approval);
  } else {
    // Without an answer the new identity is dropped unpublished: nothing has changed.
    if (!auth)
      co_return account::uia_outcome_from_challenge(state->client->homeserver(), *challenge);
    auto built = prepare_auth(*state->client, std::move(*auth), *challenge);
    if (!built)
      co_return unexpected(std::move(built.error()));
    prepared = std::move(*built);
  }
  auto second =
      co_await (*reset)->upload_until_accepted(std::move(prepared.data), approval.has_value());
  if (second)
    co_return UiaOutcome{UiaOutcome::Done{}};
  if (const auto again = sdk::api::uia_challenge(second.error())) {
    if (prepared.password)
      co_return unexpected(CoreError::invalid_credentials());
    co_return account::uia_outcome_from_challenge(state->client->homeserver(), *again);
  }
  co_return unexpected(rpc::core_error_from_sdk(second.error()));
}

// g++ 12 takes the coroutine frame's own operator delete for a mismatch with the frame
// allocator it inlined (a known false positive of -Wmismatched-new-delete with coroutines).
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
// The reset raced against the cancel signal; a signal dropped unfired never wins.
awaitable<Expected<UiaOutcome, CoreError>> reset_unless_cancelled(
    std::shared_ptr<client::ClientState> state, std::optional<records::UiaAuth> auth,
    ApprovalUrlSink approval_url, std::shared_ptr<ResetCancelSignal> signal) {
  using namespace boost::asio::experimental::awaitable_operators;
  auto reset = reset_cross_signing_identity(state, std::move(auth), std::move(approval_url));
  auto raced = co_await (std::move(reset) || signal->async_receive(boost::asio::use_awaitable));
  if (raced.index() == 1)
    co_return unexpected(CoreError::sdk(kCancelledText));
  co_return std::move(std::get<0>(raced));
}

}  // namespace

awaitable<Expected<UiaOutcome, CoreError>> reset_identity_with_auth(
    std::shared_ptr<client::ClientState> state, std::optional<records::UiaAuth> auth,
    ApprovalUrlSink approval_url) {
  const auto executor = co_await boost::asio::this_coro::executor;
  auto signal = std::make_shared<ResetCancelSignal>(executor, 1);
  state->pending_identity_reset->put(signal);

  // A first call of an account without OAuth only learns what the server asks for; any other
  // may wait for the user, and sync must not take the half-made identity's place meanwhile.
  const bool oauth = [&] {
    auto session = client::session_of(*state);
    return session && session->oauth_client_id.has_value();
  }();
  bool sync_stopped = false;
  bool had_sync = false;
  if (auth || oauth) {
    had_sync = client::sync_service_started(*state);
    client::stop_sync_service(*state);
    sync_stopped = true;
  }

  auto result = co_await reset_unless_cancelled(state, std::move(auth), std::move(approval_url),
                                                std::move(signal));

  state->pending_identity_reset->take();
  if (sync_stopped && had_sync) {
    if (auto started = co_await client::start_sync_service(*state); !started)
      co_return unexpected(std::move(started.error()));
  }
  co_return result;
}
#pragma GCC diagnostic pop

void cancel_pending_identity_reset(const client::ClientState& state) {
  if (auto signal = state.pending_identity_reset->take())
    signal->try_send(boost::system::error_code{});
}

}  // namespace halvorsine::trust
