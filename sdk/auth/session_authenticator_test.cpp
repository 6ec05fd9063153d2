/*
 * Runs the authenticator through a real API client against a local stub homeserver and checks four
 * things: how many requests succeed, how many refreshes the server saw, which tokens remain and
 * which changes were announced. A test sets the server's answers, calls `start`, sends probes on
 * the shared `io_context` and reads the announcements last, because that ends the authenticator.
 * The server counts are never reset, so later checks within a test see totals or take a
 * difference.
 */
#include "sdk/auth/session_authenticator.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <boost/asio/io_context.hpp>
#include <future>
#include <nlohmann/json.hpp>
#include <vector>

#include "sdk/api/api_client.hpp"
#include "sdk/http/http_client.hpp"
#include "sdk/http/testing/run_task.hpp"
#include "sdk/http/testing/stub_server.hpp"

namespace halvorsine::sdk::auth {
namespace {

using http::testing::StubRequest;
using http::testing::StubResponse;
using nlohmann::json;

constexpr const char* kOldToken = "syt_old";
constexpr const char* kNewToken = "syt_new";

StubResponse answer(unsigned status, json body, std::chrono::milliseconds delay = {}) {
  StubResponse response;
  response.status = status;
  response.body = body.dump();
  response.delay = delay;
  return response;
}

// The body of a refusal, used both for probes and for the refresh endpoint, since the
// authenticator reads `soft_logout` from either.
json unknown_token(bool soft_logout) {
  return {{"errcode", "M_UNKNOWN_TOKEN"}, {"error", "gone"}, {"soft_logout", soft_logout}};
}

// A homeserver that accepts only the new token on its probe endpoint and counts refreshes. Each
// refresh takes a while, so that concurrent requests meet one in flight.
class RefreshingServer {
 public:
  void set_probe_refusal(json refusal) {
    std::lock_guard lock(mutex_);
    probe_refusal_ = std::move(refusal);
  }
  void set_refresh_answer(StubResponse answer) {
    std::lock_guard lock(mutex_);
    refresh_answer_ = std::move(answer);
  }

  int refreshes() const { return refreshes_; }
  int probes() const { return probes_; }
  std::string url() const { return stub_.url("/"); }

 private:
  // Runs on behalf of the stub server while the test thread changes the answers, hence the lock;
  // the counters are atomic so that the getters can read them without it.
  StubResponse handle(const StubRequest& request) {
    std::lock_guard lock(mutex_);
    if (request.target == "/_matrix/client/v3/refresh") {
      ++refreshes_;
      return refresh_answer_;
    }
    ++probes_;
    const auto* authorization = request.header("Authorization");
    // Only the exact new token passes, so a successful probe proves that the renewed token was
    // really sent.
    if (authorization && *authorization == std::string("Bearer ") + kNewToken)
      return answer(200, json::object());
    return answer(401, probe_refusal_);
  }

  std::mutex mutex_;
  json probe_refusal_ = unknown_token(true);
  StubResponse refresh_answer_ = answer(
      200, {{"access_token", kNewToken}, {"refresh_token", "syr_new"}, {"expires_in_ms", 600'000}},
      std::chrono::milliseconds(100));

  std::atomic<int> refreshes_{0};
  std::atomic<int> probes_{0};
  // Declared last, so the handler's mutex and answers exist before the first request and outlive
  // the server on destruction.
  http::testing::StubServer stub_{[this](const StubRequest& request) { return handle(request); }};
};

class SessionAuthenticatorTest : public ::testing::Test {
 protected:
  void start(bool refresh_automatically,
             std::optional<std::chrono::milliseconds> expires_in = std::nullopt) {
    auto url = *api::parse_homeserver_url(server_.url());
    // The refresh goes through a client of its own without an authenticator, so a refused refresh
    // cannot set off another renewal.
    auto refresh_api = std::make_shared<api::ApiClient>(http_, url);
    authenticator_ = std::make_shared<SessionAuthenticator>(
        [refresh_api](
            std::string token) -> boost::asio::awaitable<Expected<api::RefreshedTokens, Error>> {
          co_return co_await api::refresh_access_token(*refresh_api, std::move(token));
        },
        refresh_automatically);
    authenticator_->set_tokens({kOldToken, "syr_old"}, expires_in);
    // Subscribed before the first request, so no announcement made by the probes is missed.
    changes_.emplace(authenticator_->subscribe_to_changes());
    api_.emplace(http_, url, authenticator_);
  }

  // Sends `count` authenticated requests at once; answers how many succeeded.
  int probe_concurrently(int count) {
    std::vector<std::future<Expected<json, Error>>> results;
    for (int i = 0; i < count; ++i) {
      // The tasks are only queued here and start together in `run` below, which is what makes them
      // overlap.
      results.push_back(
          http::testing::spawn_task(io_, api_->get(api::ApiPath("/_matrix/client/v3/probe"))));
    }
    // An `io_context` that ran out of work stays stopped; without the restart a second call in the
    // same test would run nothing.
    io_.restart();
    io_.run();
    int succeeded = 0;
    for (auto& result : results)
      succeeded += result.get().has_value() ? 1 : 0;
    return succeeded;
  }

  // Every session change announced so far; ends the authenticator.
  std::vector<SessionChange> announced_changes() {
    // The API client shares ownership of the authenticator, so both are released; only then does
    // the broadcast end and `drain` return.
    api_.reset();
    authenticator_.reset();
    return http::testing::run_task(io_, drain(std::move(*changes_)));
  }

  static boost::asio::awaitable<std::vector<SessionChange>> drain(SessionChangeReceiver receiver) {
    std::vector<SessionChange> changes;
    while (auto received = co_await receiver.next()) {
      // The receiver can also yield items that are no session change; they are skipped.
      if (const auto* change = std::get_if<SessionChange>(&*received))
        changes.push_back(*change);
    }
    co_return changes;
  }

  RefreshingServer server_;
  // Declared before the HTTP client, which uses its executor and therefore has to be destroyed
  // first.
  boost::asio::io_context io_;
  std::shared_ptr<http::HttpClient> http_ = std::make_shared<http::HttpClient>(io_.get_executor());
  std::shared_ptr<SessionAuthenticator> authenticator_;
  std::optional<SessionChangeReceiver> changes_;
  std::optional<api::ApiClient> api_;
};

const SessionChange kRefreshed{SessionChange::Kind::tokens_refreshed, false};
SessionChange unknown(bool soft_logout) {
  return {SessionChange::Kind::unknown_token, soft_logout};
}

TEST_F(SessionAuthenticatorTest, ManyRefusedRequestsShareOneRefreshAndAllGoThrough) {
  start(/*refresh_automatically=*/true);
  // The probes start with the old token, and the refresh answer's 100 ms delay leaves time for the
  // others to join the one in flight.
  EXPECT_EQ(probe_concurrently(6), 6);
  EXPECT_EQ(server_.refreshes(), 1);
  EXPECT_EQ(authenticator_->tokens(), (SessionTokens{kNewToken, "syr_new"}));
  EXPECT_EQ(announced_changes(), std::vector<SessionChange>{kRefreshed});
}

// One way for a refusal to stand; `refreshes` counts the requests expected in this case alone, and
// `changes` is the complete list of announcements.
struct RefusalCase {
  const char* name;
  bool refresh_automatically;
  bool soft_logout;
  std::optional<StubResponse> refresh_answer;  // the default one when empty
  int refreshes;
  std::vector<SessionChange> changes;
};

TEST_F(SessionAuthenticatorTest, ARefusalThatCannotBeRenewedIsTheAnswerAndIsAnnouncedOnce) {
  const std::vector<RefusalCase> cases = {
      {"hard logout: no refresh", true, false, std::nullopt, 0, {unknown(false)}},
      {"refresh token refused", true, true, answer(401, unknown_token(false)), 1, {unknown(false)}},
      {"automatic refresh off", false, true, std::nullopt, 0, {unknown(true)}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The server lives across the cases while `start` builds a new authenticator for each, so the
    // count is taken as a difference.
    const int refreshes_before = server_.refreshes();
    server_.set_probe_refusal(unknown_token(c.soft_logout));
    if (c.refresh_answer)
      server_.set_refresh_answer(*c.refresh_answer);
    start(c.refresh_automatically);
    EXPECT_EQ(probe_concurrently(4), 0);
    EXPECT_EQ(probe_concurrently(1), 0);  // a refused refresh token is not tried again
    EXPECT_EQ(server_.refreshes() - refreshes_before, c.refreshes);
    // A refusal does not clear the tokens; dropping the session is left to whoever receives the
    // announcement.
    EXPECT_EQ(authenticator_->tokens()->access_token, kOldToken);
    EXPECT_EQ(announced_changes(), c.changes);
  }
}

// A refresh that fails for a passing reason is no logout: the refused requests answer that
// failure, nothing is announced, and a later request renews the token.
TEST_F(SessionAuthenticatorTest, APassingRefreshFailureIsTheAnswerAndTheNextRequestRenews) {
  server_.set_refresh_answer(answer(502, json::object()));
  start(/*refresh_automatically=*/true);
  auto failed = http::testing::run_task(io_, api_->get(api::ApiPath("/_matrix/client/v3/probe")));
  ASSERT_FALSE(failed);
  const auto* refusal = failed.error().matrix_error();
  // The original 401 would look like a logout to the caller, so any other error, with or without a
  // status, is accepted here.
  EXPECT_TRUE(!refusal || refusal->status != 401) << failed.error().message();
  EXPECT_EQ(server_.refreshes(), 1);

  server_.set_refresh_answer(answer(
      200,
      {{"access_token", kNewToken}, {"refresh_token", "syr_new"}, {"expires_in_ms", 600'000}}));
  EXPECT_EQ(probe_concurrently(3), 3);
  // One failed and one successful refresh: the 502 did not mark the refresh token as refused.
  EXPECT_EQ(server_.refreshes(), 2);
  EXPECT_EQ(announced_changes(), std::vector<SessionChange>{kRefreshed});
}

TEST_F(SessionAuthenticatorTest, ATokenAboutToExpireIsRenewedBeforeItIsSent) {
  // A lifetime of 0 ms gives a margin of min(30 s, 0) = 0, so renewal is due at once.
  start(/*refresh_automatically=*/true, std::chrono::milliseconds(0));
  EXPECT_EQ(probe_concurrently(3), 3);
  EXPECT_EQ(server_.refreshes(), 1);
  // Three requests that went out with the old token first would have made six probes.
  EXPECT_EQ(server_.probes(), 3);  // none went out with the old token
  EXPECT_EQ(announced_changes(), std::vector<SessionChange>{kRefreshed});
}

TEST_F(SessionAuthenticatorTest, NewerTokensFromTheApplicationAreTakenInsteadOfRefreshing) {
  start(/*refresh_automatically=*/true);
  int reloads = 0;
  ASSERT_TRUE(authenticator_->set_callbacks({[&]() -> Expected<SessionTokens, std::string> {
                                               ++reloads;
                                               return SessionTokens{kNewToken, "syr_other"};
                                             },
                                             {}}));
  // A second installation fails even with empty callbacks, and the first ones stay in place.
  EXPECT_FALSE(authenticator_->set_callbacks({}));
  EXPECT_EQ(probe_concurrently(3), 3);
  EXPECT_EQ(server_.refreshes(), 0);
  // Only the leader asks the application; the other requests find the new token already stored or
  // wait for it.
  EXPECT_EQ(reloads, 1);
  EXPECT_EQ(authenticator_->tokens(), (SessionTokens{kNewToken, "syr_other"}));
}

}  // namespace
}  // namespace halvorsine::sdk::auth
