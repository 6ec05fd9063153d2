#pragma once

#include <atomic>
#include <boost/asio/awaitable.hpp>
#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>

#include "sdk/api/authenticator.hpp"
#include "sdk/api/login.hpp"
#include "sdk/auth/bounded_broadcast.hpp"
#include "sdk/auth/session_change.hpp"
#include "sdk/auth/session_tokens.hpp"
#include "sdk/error.hpp"
#include "sdk/expected.hpp"
#include "sdk/observable/observable_value.hpp"

namespace halvorsine::sdk::auth {

// Renews an access token with a refresh token (the refresh request of the client-server API).
using RefreshTokens = std::function<boost::asio::awaitable<Expected<api::RefreshedTokens, Error>>(
    std::string refresh_token)>;

// What the application may give the client around a refresh: the newest tokens it holds for the
// session (another window may have refreshed them), asked for before the client refreshes by
// itself; and a note after the client refreshed. Either may be empty.
struct SessionCallbacks {
  std::function<Expected<SessionTokens, std::string>()> reload;
  std::function<void()> saved;
};

using SessionChangeReceiver = BoundedBroadcast<SessionChange>::Receiver;

// The tokens of one client's session, and their renewal.
//
// - Single flight: one refresh at a time, however many requests need one; the others wait for
//   it and go on with its outcome.
// - A request refused with M_UNKNOWN_TOKEN is renewed when the refusal says `soft_logout` and
//   there is a refresh token, then sent once more; a token about to expire is renewed before it
//   is sent. Without automatic refresh, neither happens.
// - Announces renewed tokens, and a token the server no longer accepts (once per token), on its
//   session-change broadcast. A renewal that fails for a passing reason (no connection, a
//   gateway error) announces nothing: the refused request answers that failure instead.
// The tokens never leave it but through `tokens()` and the requests' Authorization header.
class SessionAuthenticator final : public api::Authenticator {
 public:
  // Items kept for session-change receivers that are behind.
  static constexpr std::size_t kChangeBuffer = 16;

  SessionAuthenticator(RefreshTokens refresh, bool refresh_automatically);

  std::optional<SessionTokens> tokens() const;
  // New tokens from a sign-in or a restore; `expires_in` when the server said.
  void set_tokens(SessionTokens tokens, std::optional<std::chrono::milliseconds> expires_in);
  void clear_tokens();
  // Tokens the session got outside a refresh (a fresh sign-in on the same device), announced
  // like renewed ones so that whoever keeps the session keeps these.
  void adopt_renewed_tokens(SessionTokens tokens,
                            std::optional<std::chrono::milliseconds> expires_in);

  // Fails when callbacks were installed already.
  Expected<Unit, Error> set_callbacks(SessionCallbacks callbacks);

  // Renew after every M_UNKNOWN_TOKEN, not only a soft logout: a homeserver that delegates
  // sign-in to an OAuth server says no more than that the token is not active once it expired.
  void renew_every_unknown_token(bool renew) { renew_every_unknown_token_ = renew; }

  SessionChangeReceiver subscribe_to_changes() { return changes_.subscribe(); }

  boost::asio::awaitable<std::optional<std::string>> access_token() override;
  boost::asio::awaitable<Renewal> renew_after_refusal(std::string rejected,
                                                      MatrixErrorResponse refusal) override;

 private:
  using Clock = std::chrono::steady_clock;
  struct Step;
  class RefreshTurn;

  // A token newer than `stale`, after a single-flight refresh if needed; none when there is
  // none to be had.
  boost::asio::awaitable<std::optional<std::string>> renew(std::string stale);
  Step next_step(const std::string& stale);
  boost::asio::awaitable<std::optional<std::string>> lead_refresh(std::string stale,
                                                                  std::string refresh_token);
  std::optional<std::string> adopt_reloaded(const std::string& stale);
  std::optional<std::string> newer_token(const std::string& stale) const;
  // Why `rejected` could not be renewed when it still may be (its refresh token was not
  // refused); none when the refusal stands.
  std::optional<Error> passing_renewal_failure(const std::string& rejected) const;
  void report_unknown_token(const std::string& rejected, bool soft_logout);

  const RefreshTokens refresh_;
  const bool refresh_automatically_;
  std::atomic<bool> renew_every_unknown_token_{false};

  mutable std::mutex mutex_;
  std::optional<SessionTokens> tokens_;
  std::optional<Clock::time_point> renew_after_;  // when to renew before sending
  bool refreshing_ = false;
  bool refresh_refused_ = false;                 // the server refused the current refresh token
  std::optional<Error> last_refresh_failure_;    // of the last refresh, when it failed
  std::optional<std::string> reported_unknown_;  // the access token reported as unknown
  std::uint64_t refreshes_finished_ = 0;
  ObservableValue<std::uint64_t> finished_{0};  // follows refreshes_finished_
  SessionCallbacks callbacks_;
  bool has_callbacks_ = false;

  BoundedBroadcast<SessionChange> changes_{kChangeBuffer};
};

}  // namespace halvorsine::sdk::auth
