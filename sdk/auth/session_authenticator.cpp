/*
 * Hands out the access token for requests and renews it when it is about to expire or was refused.
 * Both paths meet in `renew`, where `next_step` decides under the mutex whether the caller gets an
 * answer at once, waits for a running refresh or leads a new one. The leader first asks the
 * application for newer tokens, then sends the refresh, stores the outcome and wakes the waiters.
 * The mutex is never held across a `co_await`, a callback or a broadcast, so state is checked
 * again after each of them.
 */
#include "sdk/auth/session_authenticator.hpp"

#include <algorithm>
#include <boost/asio/use_awaitable.hpp>
#include <nlohmann/json.hpp>

#include "sdk/auth/auth_log.hpp"

namespace halvorsine::sdk::auth {
namespace {

// Renew this long before the server's stated expiry, at most; a fifth of the lifetime for short
// lifetimes.
constexpr std::chrono::milliseconds kRenewalMargin{30'000};

// Only a JSON `true` counts. A body that is no JSON object, a missing flag or the string "true" is
// taken as a hard logout.
bool says_soft_logout(const std::string& body) {
  const auto json = nlohmann::json::parse(body, nullptr, /*allow_exceptions=*/false);
  if (!json.is_object())
    return false;
  const auto flag = json.find("soft_logout");
  return flag != json.end() && flag->is_boolean() && flag->get<bool>();
}

// A refusal of the refresh token itself (rather than a passing failure such as a rate limit).
bool refuses_for_good(const Error& error) {
  const auto* refusal = error.matrix_error();
  return refusal && (refusal->status == 401 || refusal->status == 403);
}

}  // namespace

// The decision `next_step` makes under the lock, carried out by `renew` after the lock is
// released. A default step is an answer without a token, meaning nothing can be renewed.
struct SessionAuthenticator::Step {
  enum class Kind { answer, wait, lead };
  Kind kind = Kind::answer;
  std::optional<std::string> token;          // answer: the token to go on with, or none
  std::optional<std::string> refresh_token;  // lead: what to refresh with
  std::uint64_t finished = 0;                // wait: the count of finished refreshes seen
  std::optional<ValueSubscriber<std::uint64_t>> finish_bell;  // wait
};

SessionAuthenticator::SessionAuthenticator(RefreshTokens refresh, bool refresh_automatically)
    : refresh_(std::move(refresh)), refresh_automatically_(refresh_automatically) {}

std::optional<SessionTokens> SessionAuthenticator::tokens() const {
  std::lock_guard lock(mutex_);
  return tokens_;
}

void SessionAuthenticator::set_tokens(SessionTokens tokens,
                                      std::optional<std::chrono::milliseconds> expires_in) {
  std::lock_guard lock(mutex_);
  tokens_ = std::move(tokens);
  renew_after_.reset();
  if (expires_in) {
    // A lifetime of 600 s gives min(30 s, 120 s) = 30 s, so renewal is due after 570 s; one of 60
    // s gives 12 s and is due after 48 s. Without a lifetime the token is renewed only after a
    // refusal.
    const auto margin = std::min(kRenewalMargin, *expires_in / 5);
    renew_after_ = Clock::now() + (*expires_in - margin);
  }
  // The refusal and the failure belonged to the previous refresh token; keeping them would block
  // renewal of the new session.
  refresh_refused_ = false;
  last_refresh_failure_.reset();
}

void SessionAuthenticator::adopt_renewed_tokens(
    SessionTokens tokens, std::optional<std::chrono::milliseconds> expires_in) {
  set_tokens(std::move(tokens), expires_in);
  std::function<void()> saved;
  {
    // The callback is copied under the lock and called after it, since a callback that calls
    // `tokens()` would otherwise lock the same non-recursive mutex twice.
    std::lock_guard lock(mutex_);
    saved = callbacks_.saved;
  }
  auth_log().info("access token renewed by signing in again");
  changes_.send({SessionChange::Kind::tokens_refreshed, false});
  if (saved)
    saved();
}

// A refresh still in flight finds no tokens when it comes back and drops its result, so it cannot
// bring the cleared session back.
void SessionAuthenticator::clear_tokens() {
  std::lock_guard lock(mutex_);
  tokens_.reset();
  renew_after_.reset();
}

Expected<Unit, Error> SessionAuthenticator::set_callbacks(SessionCallbacks callbacks) {
  std::lock_guard lock(mutex_);
  if (has_callbacks_)
    return unexpected(Error::local("the session callbacks were installed already"));
  callbacks_ = std::move(callbacks);
  has_callbacks_ = true;
  return Unit{};
}

boost::asio::awaitable<std::optional<std::string>> SessionAuthenticator::access_token() {
  std::string current;
  {
    std::lock_guard lock(mutex_);
    if (!tokens_)
      co_return std::nullopt;
    const bool expiring = renew_after_ && Clock::now() >= *renew_after_;
    // An expiring token still goes out as it is when nothing could renew it: automatic refresh is
    // off, there is no refresh token, or the server refused it.
    if (!refresh_automatically_ || !expiring || !tokens_->refresh_token || refresh_refused_)
      co_return tokens_->access_token;
    current = tokens_->access_token;
  }
  auto renewed = co_await renew(current);
  if (renewed)
    co_return renewed;
  // The renewal did not work out: the old token may still be accepted, and a refusal of it
  // comes back through `renew_after_refusal`.
  std::lock_guard lock(mutex_);
  co_return tokens_ ? std::optional<std::string>(tokens_->access_token) : std::nullopt;
}

boost::asio::awaitable<api::Authenticator::Renewal> SessionAuthenticator::renew_after_refusal(
    std::string rejected, MatrixErrorResponse refusal) {
  // Another request may have renewed the token while this one was under way; its result is used
  // without a second refresh.
  if (auto newer = newer_token(rejected))
    co_return Renewal{std::move(newer), std::nullopt};
  const bool soft_logout = says_soft_logout(refusal.body);
  if (refresh_automatically_ && (soft_logout || renew_every_unknown_token_)) {
    if (auto renewed = co_await renew(rejected))
      co_return Renewal{std::move(renewed), std::nullopt};
    // A passing failure is returned as the request's error and skips the announcement below, so a
    // gateway error does not look like a logout.
    if (auto failure = passing_renewal_failure(rejected))
      co_return Renewal{std::nullopt, std::move(failure)};
  }
  // Does nothing when the leader already reported this token, so the soft logout flag from the
  // refresh refusal wins over the one from the request.
  report_unknown_token(rejected, soft_logout);
  co_return Renewal{};
}

boost::asio::awaitable<std::optional<std::string>> SessionAuthenticator::renew(std::string stale) {
  Step step = next_step(stale);
  if (step.kind == Step::Kind::answer)
    co_return step.token;
  if (step.kind == Step::Kind::lead)
    co_return co_await lead_refresh(std::move(stale), std::move(*step.refresh_token));
  // Another request is refreshing: go on with its outcome.
  for (;;) {
    // An item that still carries the count seen at the start is not the end: with 4 seen, 4 keeps
    // waiting and 5 goes on. An empty item ends the wait too.
    const auto finished = co_await step.finish_bell->next(boost::asio::use_awaitable);
    if (!finished || *finished != step.finished)
      break;
  }
  // The waiter does not learn the outcome directly: a changed token means success, an unchanged
  // one means the refresh brought nothing.
  co_return newer_token(stale);
}

SessionAuthenticator::Step SessionAuthenticator::next_step(const std::string& stale) {
  std::lock_guard lock(mutex_);
  Step step;
  if (!tokens_)
    return step;
  // The caller's token is already out of date, so the current one answers without a refresh.
  if (tokens_->access_token != stale) {
    step.token = tokens_->access_token;
    return step;
  }
  if (refreshing_) {
    step.kind = Step::Kind::wait;
    step.finished = refreshes_finished_;
    // Count and subscription are taken under the mutex that `RefreshTurn::end` needs, so the
    // refresh cannot finish between the two and leave this waiter behind.
    step.finish_bell.emplace(finished_.subscribe());
    return step;
  }
  if (!tokens_->refresh_token || refresh_refused_)
    return step;
  // Set under the same lock as the check above, which makes this caller the only leader. From here
  // a `RefreshTurn` has to clear it.
  refreshing_ = true;
  step.kind = Step::Kind::lead;
  step.refresh_token = tokens_->refresh_token;
  return step;
}

// Ends the leader's refresh however it leaves (an answer, a failure, a cancelled or abandoned
// wait): the waiting requests go on, and a later refusal may refresh again.
class SessionAuthenticator::RefreshTurn {
 public:
  explicit RefreshTurn(SessionAuthenticator& owner) : owner_(owner) {}
  RefreshTurn(const RefreshTurn&) = delete;
  RefreshTurn& operator=(const RefreshTurn&) = delete;
  ~RefreshTurn() {
    if (!ended_) {
      std::lock_guard lock(owner_.mutex_);
      end(lock);
    }
  }
  // The lock parameter is unused but proves that the caller holds the owner's mutex. Raising the
  // count is what releases the waiters.
  void end(const std::lock_guard<std::mutex>&) {
    owner_.refreshing_ = false;
    owner_.finished_.set(++owner_.refreshes_finished_);
    ended_ = true;
  }

 private:
  SessionAuthenticator& owner_;
  bool ended_ = false;
};

boost::asio::awaitable<std::optional<std::string>> SessionAuthenticator::lead_refresh(
    std::string stale, std::string refresh_token) {
  // Created before anything can return or suspend, so even a coroutine destroyed during the
  // refresh clears `refreshing_`.
  RefreshTurn turn(*this);
  if (auto reloaded = adopt_reloaded(stale))
    co_return reloaded;

  auto result = co_await refresh_(refresh_token);

  std::optional<std::string> renewed;
  std::optional<bool> refused_soft_logout;
  std::function<void()> saved;
  {
    std::lock_guard lock(mutex_);
    // The tokens may have been cleared or replaced during the request; the result is stored only
    // if the session still has the token this refresh began with.
    if (result && tokens_ && tokens_->access_token == stale) {
      tokens_->access_token = result->access_token;
      // A server that sends no new refresh token leaves the old one in use.
      if (result->refresh_token)
        tokens_->refresh_token = result->refresh_token;
      renew_after_.reset();
      if (result->expires_in) {
        const auto margin = std::min(kRenewalMargin, *result->expires_in / 5);
        renew_after_ = Clock::now() + (*result->expires_in - margin);
      }
      renewed = tokens_->access_token;
      saved = callbacks_.saved;
      last_refresh_failure_.reset();
    } else if (!result && refuses_for_good(result.error())) {
      // The server refused the refresh token: asking again would not help.
      refresh_refused_ = true;
      refused_soft_logout = says_soft_logout(result.error().matrix_error()->body);
    } else if (!result) {
      last_refresh_failure_ = result.error();
    }
    // Ended in the same locked block that stores the result: a woken waiter then reads the new
    // token, and no new leader can start with the old one.
    turn.end(lock);
  }

  if (renewed) {
    auth_log().info("access token renewed");
    changes_.send({SessionChange::Kind::tokens_refreshed, false});
    if (saved)
      saved();
  } else if (!result) {
    auth_log().warn("token refresh failed: {}", result.error().message());
    if (refused_soft_logout)
      report_unknown_token(stale, *refused_soft_logout);
  }
  co_return renewed;
}

// Asks the application for the newest tokens it holds; takes them when they are newer than
// the stale ones, which ends this refresh without a request.
std::optional<std::string> SessionAuthenticator::adopt_reloaded(const std::string& stale) {
  std::function<Expected<SessionTokens, std::string>()> reload;
  {
    std::lock_guard lock(mutex_);
    reload = callbacks_.reload;
  }
  if (!reload)
    return std::nullopt;
  auto reloaded = reload();
  if (!reloaded) {
    auth_log().info("no newer session to reload: {}", reloaded.error());
    return std::nullopt;
  }
  std::lock_guard lock(mutex_);
  // `reload` ran without the lock, so the session is compared again. Tokens equal to the stale one
  // are no gain, and the leader goes on to the refresh request.
  if (reloaded->access_token == stale || !tokens_ || tokens_->access_token != stale)
    return std::nullopt;
  tokens_ = std::move(*reloaded);
  // The application gives no lifetime, so the reloaded token is renewed only once it is refused.
  renew_after_.reset();
  refresh_refused_ = false;
  last_refresh_failure_.reset();
  return tokens_->access_token;
}

std::optional<std::string> SessionAuthenticator::newer_token(const std::string& stale) const {
  std::lock_guard lock(mutex_);
  if (tokens_ && tokens_->access_token != stale)
    return tokens_->access_token;
  return std::nullopt;
}

std::optional<Error> SessionAuthenticator::passing_renewal_failure(
    const std::string& rejected) const {
  std::lock_guard lock(mutex_);
  // With the token replaced, no refresh token or a refused one, there is nothing to retry, and the
  // caller reports the refusal instead.
  if (!tokens_ || tokens_->access_token != rejected || !tokens_->refresh_token || refresh_refused_)
    return std::nullopt;
  // A refresh that ended without an answer (its request cancelled) leaves no failure behind.
  return last_refresh_failure_.value_or(Error::local("the access token could not be renewed"));
}

void SessionAuthenticator::report_unknown_token(const std::string& rejected, bool soft_logout) {
  {
    std::lock_guard lock(mutex_);
    // A token that has been replaced meanwhile is not reported, and concurrent refusals of one
    // token give a single announcement.
    if (!tokens_ || tokens_->access_token != rejected || reported_unknown_ == rejected)
      return;
    reported_unknown_ = rejected;
  }
  auth_log().warn("the homeserver no longer accepts the session's access token (soft logout: {})",
                  soft_logout);
  changes_.send({SessionChange::Kind::unknown_token, soft_logout});
}

}  // namespace halvorsine::sdk::auth
