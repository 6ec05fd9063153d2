/*
 * Carries one guarded request through one round of interactive authentication. The caller's
 * answer, if there is one, becomes authentication data and goes out with the request; a refusal is
 * then read as a challenge, a wrong password or a plain failure. A challenge is turned into an
 * outcome the caller can act on, and the caller starts the next round by calling again with an
 * answer that carries the session.
 */
#include "core/account/reauthentication.hpp"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "core/account/uia_auth.hpp"
#include "core/rpc/error_conversion.hpp"
#include "sdk/api/api_path.hpp"

namespace halvorsine::account {
namespace {

constexpr const char* kPasswordStage = "m.login.password";

// The first single-sign-on stage of the flows, in order.
std::optional<std::string> sso_stage_of(const sdk::api::UiaChallenge& challenge) {
  // Both names count alike, and the one met first is returned as the server wrote it, because it
  // becomes part of the fallback page's path.
  for (const auto& flow : challenge.flows)
    for (const auto& stage : flow.stages)
      if (stage == "m.login.sso" || stage == "org.matrix.login.sso")
        return stage;
  return std::nullopt;
}

std::string fallback_page(const sdk::api::HomeserverUrl& homeserver, const std::string& stage,
                          const std::string& session) {
  std::string folder = homeserver.as_string();
  if (!folder.ends_with('/'))
    folder += '/';
  // Stage and session are the server's text, so they are encoded: a bare "&" in the session would
  // end the query parameter early.
  return folder + "_matrix/client/v3/auth/" + sdk::api::percent_encode(stage) +
         "/fallback/web?session=" + sdk::api::percent_encode(session);
}

}  // namespace

Expected<sdk::api::UiaAuthData, rpc::CoreError> build_uia_auth(const sdk::client::Client& client,
                                                               const records::UiaAuth& answer) {
  // A fallback answer needs no user id, so it returns before the sign-in check. The std::get below
  // throws for anything but a password, so a new kind of answer needs its own branch before it.
  if (const auto* fallback = std::get_if<records::UiaAuth::Fallback>(&answer.value))
    return sdk::api::UiaAuthData::fallback_acknowledgement(fallback->session);
  const auto& password = std::get<records::UiaAuth::Password>(answer.value);
  const auto own = client.user_id();
  if (!own)
    return unexpected(rpc::CoreError::not_signed_in());
  nlohmann::json body = {{"type", kPasswordStage},
                         {"identifier", {{"type", "m.id.user"}, {"user", own->as_string()}}},
                         {"password", password.password}};
  if (password.session)
    body["session"] = *password.session;
  return uia_auth_to_json(std::move(body));
}

records::UiaOutcome uia_outcome_from_challenge(const sdk::api::HomeserverUrl& homeserver,
                                               const sdk::api::UiaChallenge& challenge) {
  records::UiaOutcome::AuthRequired required;
  required.session = challenge.session;
  for (const auto& flow : challenge.flows)
    required.flows.push_back(flow.stages);
  const auto stage = sso_stage_of(challenge);
  if (stage && challenge.session)
    required.sso_url = fallback_page(homeserver, *stage, *challenge.session);
  return {std::move(required)};
}

boost::asio::awaitable<Expected<records::UiaOutcome, rpc::CoreError>> run_with_uia(
    const sdk::client::Client& client, const std::optional<records::UiaAuth>& answer,
    const GuardedRequest& request) {
  std::optional<sdk::api::UiaAuthData> auth;
  bool sent_password = false;
  if (answer) {
    auto built = build_uia_auth(client, *answer);
    if (!built)
      co_return unexpected(std::move(built.error()));
    auth = std::move(*built);
    // Remembered here because the data in auth is moved into the request, and the refusal is
    // judged by what was sent.
    sent_password = std::holds_alternative<records::UiaAuth::Password>(answer->value);
  }
  auto sent = co_await request(std::move(auth));
  if (sent)
    co_return records::UiaOutcome{records::UiaOutcome::Done{}};
  const auto challenge = sdk::api::uia_challenge(sent.error());
  if (!challenge)
    co_return unexpected(rpc::core_error_from_sdk(sent.error()));
  // A wrong password comes back as a challenge too, and the completed stages tell the cases apart.
  // After a password was sent, an empty list means it was refused, while a list with
  // "m.login.password" means it was taken and another stage is still due, so the caller gets the
  // challenge.
  const auto& completed = challenge->completed;
  const bool password_taken =
      std::find(completed.begin(), completed.end(), kPasswordStage) != completed.end();
  if (sent_password && !password_taken)
    co_return unexpected(rpc::CoreError::invalid_credentials());
  co_return uia_outcome_from_challenge(client.homeserver(), *challenge);
}

}  // namespace halvorsine::account
