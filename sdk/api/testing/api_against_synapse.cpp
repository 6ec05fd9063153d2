// The API layer against the run's throwaway Synapse: real answers, real errors, real paths.

#include <gtest/gtest.h>

#include <boost/asio/io_context.hpp>
#include <nlohmann/json.hpp>

#include "sdk/api/account.hpp"
#include "sdk/api/discovery.hpp"
#include "sdk/api/login.hpp"
#include "sdk/api/uia_challenge.hpp"
#include "sdk/http/http_client.hpp"
#include "sdk/http/testing/run_task.hpp"
#include "tests/homeserver/test_homeserver.hpp"

namespace halvorsine::sdk::api {
namespace {

using nlohmann::json;
using test_homeserver::RegisteredUser;
using test_homeserver::TestHomeserver;

// Gives each test its own event loop, HTTP client and API client against the shared server. The
// tests steer authentication through token_, which starts empty.
class ApiAgainstSynapse : public ::testing::Test {
 protected:
  // Drives the fixture's io_context until the task is done, so a test reads as a plain sequence of
  // calls.
  template <class T>
  T run(boost::asio::awaitable<T> task) {
    return http::testing::run_task(io_, std::move(task));
  }

  // Signs the user in through the API layer; the session's token is what `api_` sends from then.
  LoginResponse sign_in(const RegisteredUser& user, std::string user_text) {
    PasswordLogin login{std::move(user_text), user.password, "Halvorsine test", std::nullopt, true};
    auto response = run(login_with_password(api_, login));
    if (!response)
      ADD_FAILURE() << response.error();
    token_ = response->access_token;
    return std::move(*response);
  }

  // Yields a readable text instead of an errcode for other kinds of errors, so that a failed
  // comparison shows what really happened.
  std::string errcode_of(const Error& error) {
    const auto* matrix = error.matrix_error();
    return matrix ? matrix->errcode : "(not a Matrix error: " + error.message() + ")";
  }

  // The order of the members matters: http_ takes its executor from io_, and api_ is built from
  // http_ and the server's address. Destruction runs the other way, so the clients go before the
  // loop they use.
  TestHomeserver server_ = TestHomeserver::from_environment();
  boost::asio::io_context io_;
  std::shared_ptr<http::HttpClient> http_ = std::make_shared<http::HttpClient>(io_.get_executor());
  std::optional<std::string> token_;
  // The lambda reads token_ when it is called, so assigning token_ is enough to change what later
  // requests are sent with.
  ApiClient api_{http_, *parse_homeserver_url(server_.base_url()), [this] { return token_; }};
};

// These three requests run while token_ is still empty, as they do for an app that has not signed
// in yet.
TEST_F(ApiAgainstSynapse, ProbesTheServerBeforeSignIn) {
  const auto versions = run(get_supported_versions(api_));
  ASSERT_TRUE(versions) << versions.error();
  EXPECT_FALSE(versions->versions.empty());

  const auto flows = run(get_login_flows(api_));
  ASSERT_TRUE(flows) << flows.error();
  EXPECT_TRUE(std::any_of(flows->begin(), flows->end(),
                          [](const LoginFlow& flow) { return flow.type == "m.login.password"; }));

  const auto document = run(get_client_well_known(api_));
  ASSERT_TRUE(document) << document.error().error;
  // The parsed homeserver URL is written with a trailing slash, which the configured base URL
  // lacks.
  EXPECT_EQ(document->homeserver.as_string(), server_.base_url() + "/");
}

// The steps depend on each other: the refresh needs the token from the sign-in, and the logout
// ends the session that the refresh renewed.
TEST_F(ApiAgainstSynapse, SignsInRefreshesAndLogsOut) {
  const auto user = server_.register_user();
  const auto session = sign_in(user, user.localpart);
  EXPECT_EQ(session.user_id.as_string(), user.user_id);
  // An assertion that stops the test, because the refresh below dereferences this token.
  ASSERT_TRUE(session.refresh_token);
  EXPECT_TRUE(session.expires_in);

  const auto me = run(whoami(api_));
  ASSERT_TRUE(me) << me.error();
  EXPECT_EQ(me->user_id.as_string(), user.user_id);
  EXPECT_EQ(me->device_id, session.device_id);

  const auto refreshed = run(refresh_access_token(api_, *session.refresh_token));
  ASSERT_TRUE(refreshed) << refreshed.error();
  EXPECT_NE(refreshed->access_token, session.access_token);
  ASSERT_TRUE(refreshed->refresh_token);
  // Later requests must carry the new token; the whoami that follows proves that it works and
  // still belongs to the same device.
  token_ = refreshed->access_token;
  const auto me_again = run(whoami(api_));
  ASSERT_TRUE(me_again) << me_again.error();
  EXPECT_EQ(me_again->device_id, session.device_id);

  ASSERT_TRUE(run(logout(api_)));
  // token_ still holds the logged-out token, so the request is sent with it and the server itself
  // has to reject it.
  const auto after_logout = run(whoami(api_));
  ASSERT_FALSE(after_logout);
  EXPECT_EQ(errcode_of(after_logout.error()), "M_UNKNOWN_TOKEN");
  EXPECT_EQ(after_logout.error().matrix_error()->status, 401u);
}

// The same login call takes a full user id in place of the localpart and must end at the same
// account.
TEST_F(ApiAgainstSynapse, SignsInWithAFullUserId) {
  const auto user = server_.register_user();
  EXPECT_EQ(sign_in(user, user.user_id).user_id.as_string(), user.user_id);
}

TEST_F(ApiAgainstSynapse, ClassifiesTheServersErrors) {
  const auto user = server_.register_user();
  const auto wrong =
      run(login_with_password(api_, {user.localpart, "wrong password", {}, {}, true}));
  ASSERT_FALSE(wrong);
  EXPECT_EQ(errcode_of(wrong.error()), "M_FORBIDDEN");
  EXPECT_EQ(wrong.error().matrix_error()->status, 403u);

  // Sent without a token, so that the answer is about the unknown endpoint and not about the
  // session.
  const auto unknown = run(api_.get(ApiPath("/_matrix/client/v3/no_such_endpoint"), Access::none));
  ASSERT_FALSE(unknown);
  EXPECT_EQ(errcode_of(unknown.error()), "M_UNRECOGNIZED");

  // A made-up token, set without signing in, must give the same errcode as one that was logged
  // out.
  token_ = "syt_not_a_real_token";
  const auto bad_token = run(whoami(api_));
  ASSERT_FALSE(bad_token);
  EXPECT_EQ(errcode_of(bad_token.error()), "M_UNKNOWN_TOKEN");
}

TEST_F(ApiAgainstSynapse, ReadsTheInteractiveAuthenticationChallenge) {
  const auto user = server_.register_user();
  const auto session = sign_in(user, user.localpart);
  // Deleting a device needs fresh authentication. The body has no auth data, so the server answers
  // with a challenge, which arrives as an error.
  const auto answer = run(api_.post(ApiPath("/_matrix/client/v3/delete_devices"),
                                    json{{"devices", json::array({session.device_id})}}));
  ASSERT_FALSE(answer);
  const auto challenge = uia_challenge(answer.error());
  ASSERT_TRUE(challenge) << answer.error();
  EXPECT_TRUE(challenge->session);
  EXPECT_TRUE(
      std::any_of(challenge->flows.begin(), challenge->flows.end(), [](const UiaFlow& flow) {
        // Compares the whole list of stages, so a flow that asks for the password and something
        // more does not count.
        return flow.stages == std::vector<std::string>{"m.login.password"};
      }));
}

TEST_F(ApiAgainstSynapse, HostileStateKeysTravelIntactThroughThePathBuilder) {
  const auto user = server_.register_user();
  sign_in(user, user.localpart);
  const auto created = run(api_.post(ApiPath("/_matrix/client/v3/createRoom"), json::object()));
  ASSERT_TRUE(created) << created.error();
  const std::string room_id = created->at("room_id");

  // Keys that a careless path builder would change: dot segments that could be collapsed,
  // separators that could end the segment or start a query, text that already looks
  // percent-encoded, and characters outside ASCII.
  for (const std::string state_key :
       {"..", ".", "../../_synapse/admin/v1", "a/b?c=d#e", "%2F%2E", "ünïcødé ✓", ""}) {
    // The content repeats the key, so an event read from another key's place would not compare
    // equal.
    const json content = {{"key", state_key}};
    auto path = ApiPath("/_matrix/client/v3/rooms")
                    .segment(room_id)
                    .segment("state")
                    .segment("org.example.test")
                    .segment(state_key);
    const auto sent = run(api_.put(path, content));
    ASSERT_TRUE(sent) << state_key << ": " << sent.error();
    // Reading uses the same path object as writing. The server must therefore resolve both
    // requests to one state event, and the content must come back unchanged.
    const auto read_back = run(api_.get(path));
    ASSERT_TRUE(read_back) << state_key << ": " << read_back.error();
    EXPECT_EQ(*read_back, content) << state_key;
  }
}

}  // namespace
}  // namespace halvorsine::sdk::api
