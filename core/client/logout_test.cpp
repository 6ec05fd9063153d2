/*
 * Runs `logout_session` to its end, once against a stub server to race the answer with the
 * deadline, and once without a stub for sessions that must be refused.
 */
#include "core/client/logout.hpp"

#include <gtest/gtest.h>

#include <boost/asio/io_context.hpp>

#include "sdk/http/testing/run_task.hpp"
#include "sdk/http/testing/stub_server.hpp"

namespace halvorsine::client {
namespace {

using sdk::http::testing::StubRequest;
using sdk::http::testing::StubResponse;

TEST(LogoutSession, AHomeserverThatDoesNotAnswerInTimeCountsAsDone) {
  struct Case {
    const char* name;
    std::chrono::milliseconds delay;
    std::chrono::milliseconds deadline;
    std::optional<std::string> errcode;  // none: the answer is success
  };
  // The deadlines leave a busy machine room: an answer at once must beat a generous deadline,
  // and a late answer comes long after a short one.
  const std::vector<Case> cases = {
      {"refused at once", std::chrono::milliseconds(0), std::chrono::seconds(10),
       "M_UNKNOWN_TOKEN"},
      {"refused after the deadline", std::chrono::seconds(3), std::chrono::milliseconds(100),
       std::nullopt},
  };
  for (const auto& c : cases) {
    sdk::http::testing::StubServer stub([&](const StubRequest&) {
      StubResponse response;
      // The stub refuses every request, so success in the second case can only come from the
      // deadline: the wait ends after 100 ms, while the refusal is held back for 3 s.
      response.status = 401;
      response.body = R"({"errcode":"M_UNKNOWN_TOKEN","error":"gone"})";
      response.delay = c.delay;
      return response;
    });
    const records::Session session{stub.url("/"), "@ann:example.org", "DEVICE",
                                   "syt_access",  std::nullopt,       std::nullopt};
    boost::asio::io_context io;
    const auto done = sdk::http::testing::run_task(io, logout_session(session, c.deadline));
    // The first request received is the sign-out itself, so building the client and restoring the
    // session asked the server nothing. It must have arrived in the late case too.
    EXPECT_EQ(stub.received().at(0).target, "/_matrix/client/v3/logout") << c.name;
    if (c.errcode) {
      ASSERT_FALSE(done) << c.name;
      EXPECT_EQ(done.error().errcode(), *c.errcode) << c.name;
    } else {
      EXPECT_TRUE(done) << c.name << ": " << done.error();
    }
  }
}

TEST(LogoutSession, RefusesWhatItCannotSignOut) {
  boost::asio::io_context io;
  // Takes the error without checking for one, so each session passed in has to fail.
  const auto run = [&](records::Session session) {
    return sdk::http::testing::run_task(io, logout_session(std::move(session))).error();
  };
  // Never run as it stands; each case copies it and changes one field.
  const records::Session valid{"http://127.0.0.1:9/", "@ann:example.org", "D", "t", {}, {}};
  auto bad_url = valid;
  bad_url.homeserver_url = "not a url";
  EXPECT_EQ(run(bad_url).code(), rpc::CoreError::Code::homeserver);
  auto bad_user = valid;
  // The client is built before the user id is parsed, so `invalidId` also shows that the build
  // succeeded.
  bad_user.user_id = "ann";
  EXPECT_EQ(run(bad_user).code(), rpc::CoreError::Code::invalidId);
  auto oauth = valid;
  oauth.oauth_client_id = "client";
  EXPECT_EQ(run(oauth).code(), rpc::CoreError::Code::sdk);
}

}  // namespace
}  // namespace halvorsine::client
