/*
 * Lists, adds and removes the account's third-party addresses by calling the homeserver and
 * converting its errors for the caller. Adding takes two calls that share state.email_submit_urls:
 * request_email_token stores the submit address the server named under the client secret and
 * session id, and add_email_with_auth looks it up by the same pair. The entry is dropped once the
 * addition is done.
 */
#include "core/account/email_addresses.hpp"

#include "core/account/client_secret.hpp"
#include "core/account/reauthentication.hpp"
#include "core/notifications/trim_white_space.hpp"
#include "core/rpc/error_conversion.hpp"
#include "sdk/api/third_party_ids.hpp"

namespace halvorsine::account {
namespace {

using boost::asio::awaitable;

// Submits the code of a validation where the server wants it.
awaitable<Expected<Unit, rpc::CoreError>> submit_code(const client::ClientState& state,
                                                      const std::string& client_secret,
                                                      const std::string& sid,
                                                      const std::string& code) {
  const auto& client = *state.client;
  // Both branches below overwrite this starting value.
  Expected<sdk::api::CodeSubmission, sdk::Error> submitted = sdk::api::CodeSubmission::accepted;
  if (auto url = state.email_submit_urls->find(client_secret, sid))
    submitted = co_await sdk::api::submit_code_to_url(client.api(), client.executor(), *url,
                                                      client_secret, sid, code);
  else
    submitted =
        co_await sdk::api::submit_code_to_homeserver(client.api(), client_secret, sid, code);
  if (!submitted)
    co_return unexpected(rpc::core_error_from_sdk(submitted.error()));
  // A refused code arrives as a successful answer, not as an error, so it needs its own check.
  // Results other than a refusal let the addition go ahead, and the server then decides whether
  // the validation counts.
  if (*submitted == sdk::api::CodeSubmission::refused)
    co_return unexpected(rpc::CoreError::matrix(
        "M_THREEPID_AUTH_FAILED", "the server did not accept the code from the e-mail"));
  co_return Unit{};
}

}  // namespace

awaitable<Expected<std::vector<records::ThirdPartyId>, rpc::CoreError>> email_addresses(
    const client::ClientState& state) {
  auto listed = co_await sdk::api::list_third_party_ids(state.client->api());
  if (!listed)
    co_return unexpected(rpc::core_error_from_sdk(listed.error()));
  std::vector<records::ThirdPartyId> ids;
  ids.reserve(listed->size());
  for (auto& id : *listed)
    ids.push_back({std::move(id.medium), std::move(id.address), id.validated_at});
  co_return ids;
}

awaitable<Expected<std::string, rpc::CoreError>> request_email_token(
    const client::ClientState& state, std::string address, std::string client_secret,
    std::uint32_t send_attempt) {
  // Checked before the request, so a malformed secret causes no mail and no stored entry.
  auto secret = parse_client_secret(std::move(client_secret));
  if (!secret)
    co_return unexpected(std::move(secret.error()));
  auto validation = co_await sdk::api::request_email_validation(state.client->api(), *secret,
                                                                std::move(address), send_attempt);
  if (!validation)
    co_return unexpected(rpc::core_error_from_sdk(validation.error()));
  // The later addition finds this address only with the same secret and session id. With no entry,
  // submit_code turns to the homeserver instead.
  if (validation->submit_url)
    state.email_submit_urls->remember(*secret, validation->sid, *validation->submit_url);
  co_return std::move(validation->sid);
}

awaitable<Expected<records::UiaOutcome, rpc::CoreError>> add_email_with_auth(
    const client::ClientState& state, std::string client_secret, std::string sid,
    std::optional<std::string> code, std::optional<records::UiaAuth> answer) {
  auto secret = parse_client_secret(std::move(client_secret));
  if (!secret)
    co_return unexpected(std::move(secret.error()));
  auto session = parse_validation_session_id(std::move(sid));
  if (!session)
    co_return unexpected(std::move(session.error()));
  // A code of nothing but white space counts as none: " 1234 " is submitted as "1234", while "  "
  // goes straight to the addition.
  const auto trimmed = code ? notifications::trim_white_space(*code) : std::string();
  if (!answer && !trimmed.empty()) {
    auto submitted = co_await submit_code(state, *secret, *session, trimmed);
    if (!submitted)
      co_return unexpected(std::move(submitted.error()));
  }
  auto client = state.client;
  // The request holds its own copies of the secret and session id, taken without moving, because
  // forget still needs both after it has run.
  GuardedRequest add = [client, secret = *secret,
                        session = *session](std::optional<sdk::api::UiaAuthData> auth) {
    return sdk::api::add_third_party_id(client->api(), secret, session, std::move(auth));
  };
  auto outcome = co_await run_with_uia(*client, answer, add);
  // A challenge or an error also ends up here without Done. The submit address is kept then, so
  // that a repeated call with a code can still find it.
  if (outcome && std::holds_alternative<records::UiaOutcome::Done>(outcome->value))
    state.email_submit_urls->forget(*secret, *session);
  co_return outcome;
}

awaitable<Expected<Unit, rpc::CoreError>> remove_email(const client::ClientState& state,
                                                       std::string address) {
  auto removed = co_await sdk::api::delete_email(state.client->api(), std::move(address));
  if (!removed)
    co_return unexpected(rpc::core_error_from_sdk(removed.error()));
  co_return Unit{};
}

}  // namespace halvorsine::account
