// Registering a new account and resetting a forgotten password, through the core as the page
// drives it: against the run's Synapse (open registration; its mail goes to a catcher on
// loopback), and against a scripted stand-in for the stages Synapse is not set up to ask for.

#include <deque>
#include <fstream>
#include <map>
#include <mutex>
#include <random>

#include "sdk/http/testing/stub_server.hpp"
#include "tests/homeserver/mail_catcher.hpp"
#include "tests/homeserver/test_homeserver.hpp"
#include "tests/integration/core_fixture.hpp"
#include "tests/integration/log_capture.hpp"

namespace halvorsine::integration {
namespace {

using sdk::http::testing::StubRequest;
using sdk::http::testing::StubResponse;
using sdk::http::testing::StubServer;
using test_homeserver::TestHomeserver;

// The generator is seeded once per process and then advances, so names drawn in one run differ
// from each other and are unlikely to meet accounts an earlier run left on the same server.
std::string random_suffix() {
  static std::mt19937_64 generator{std::random_device{}()};
  return std::to_string(generator());
}

class Registration : public CoreFixture {
 protected:
  // A null token or passphrase is passed on as null. The answer comes back unchecked, so the same
  // helper serves the tests that expect a refusal. The device name is fixed because a test reads
  // it back from the server's device list.
  Answer register_account(const std::string& username, const std::string& password,
                          const json& token, const std::string& location,
                          const json& passphrase = nullptr) {
    return call("HalvorClient.register",
                args(server_.base_url(), username, password, "Halvorsine test", token,
                     store_config(location, passphrase)));
  }

  // A failed call is recorded as a test failure but does not stop the test. Its error value does
  // not equal true, so the name then counts as not available.
  bool username_available(const std::string& username) {
    const auto answer = call("HalvorClient.usernameAvailable", args(server_.base_url(), username));
    EXPECT_TRUE(answer.ok) << answer.value;
    return answer.value == true;
  }

  TestHomeserver server_ = TestHomeserver::from_environment();
};

TEST_F(Registration, ANewAccountIsSignedInOverItsStoreAndItsSessionRestores) {
  const std::string username = "reg-" + random_suffix();
  const std::string password = "registration-password-" + random_suffix();
  const std::string passphrase = "registration-passphrase-" + random_suffix();
  // Capturing starts before the registration and finishes after both restores, so the search for
  // secrets also covers what is logged when a passphrase is refused.
  LogCapture capture(data_directory() / "program.log");

  const auto registered = register_account(username, password, nullptr, "acct", passphrase);
  const auto client = handle_of(registered);
  // The session is copied out because it is needed after the client is released: both restores
  // take it as their argument.
  const json session = registered.value["props"]["session"];
  EXPECT_EQ(registered.value["props"]["userId"], server_.user_id(username));
  EXPECT_EQ(session["userId"], server_.user_id(username));
  EXPECT_EQ(session["homeserverUrl"], server_.base_url() + "/");
  // These two are assertions because the code below converts the access token to a string, which
  // would throw on null, and searches the log for both tokens.
  ASSERT_TRUE(session["accessToken"].is_string()) << session;
  ASSERT_TRUE(session["refreshToken"].is_string()) << session;
  EXPECT_FALSE(username_available(username));
  const auto devices = server_.request("GET", "/_matrix/client/v3/devices",
                                       session["accessToken"].get<std::string>());
  ASSERT_EQ(devices.status, 200u) << devices.body;
  // The account was created a moment ago by this one registration, so its device is the first in
  // the list.
  EXPECT_EQ(devices.json()["devices"][0]["display_name"], "Halvorsine test");

  // The client is let go before the same store location is opened again by the restores below.
  driver_.release(client);
  // The store was sealed with the passphrase given at registration.
  EXPECT_EQ(
      call("HalvorClient.restore", args(session, store_config("acct", "another"))).value["code"],
      "homeserver");
  // This comes after the attempt with the wrong passphrase, so it also shows that a refused
  // restore leaves the store usable.
  const auto restored =
      call("HalvorClient.restore", args(session, store_config("acct", passphrase)));
  EXPECT_EQ(restored.value["props"]["session"], session);
  const std::string log = capture.finish();

  expect_no_secret_in(log, {{"the password", password},
                            {"the passphrase", passphrase},
                            {"the access token", session["accessToken"]},
                            {"the refresh token", session["refreshToken"]}});
}

TEST_F(Registration, ATakenOrInvalidNameOrAnUnusableStoreRegistersNothing) {
  // This account is made through the test server's helper, so the refusal below comes from a name
  // that really exists there.
  const auto taken = server_.register_user();
  const auto in_use = register_account(taken.localpart, "pw", nullptr, "acct");
  EXPECT_EQ(in_use.value["code"], "matrix") << in_use.value;
  EXPECT_EQ(in_use.value["errcode"], "M_USER_IN_USE") << in_use.value;

  const auto invalid = register_account("Not A Name!", "pw", nullptr, "acct");
  EXPECT_EQ(invalid.value["errcode"], "M_INVALID_USERNAME") << invalid.value;

  const std::string username = "reg-" + random_suffix();
  // The locations are a step to the parent directory, an empty one and one with a separator. The
  // username is fresh and well formed, so a refusal can only be about the store.
  for (const std::string location : {"../acct", "", "a/b"}) {
    const auto refused = register_account(username, "pw", nullptr, location);
    EXPECT_EQ(refused.value["code"], "homeserver") << location << ": " << refused.value;
  }
  // The three refused attempts shared this name. Had one of them registered before looking at the
  // store location, the name would now be taken and this would fail.
  EXPECT_TRUE(username_available(username));
}

// The port the test homeserver sends its mail to.
unsigned short smtp_port() {
  // With the variable unset the stream fails to open and json::parse throws, so the test ends
  // there instead of going on with a made-up port.
  const char* state_file = std::getenv(test_homeserver::kStateVariable);
  std::ifstream in(state_file ? state_file : "");
  return json::parse(in).at("smtp_port").get<unsigned short>();
}

// The confirmation link of a password-reset mail, which must point at the homeserver, as a
// path and query on it; empty when the mail has none.
std::string reset_link(const std::string& mail, const std::string& base_url) {
  const std::string text = test_homeserver::readable_mail_text(mail);
  // The base URL is part of the searched text, so a link to another host is not found and the
  // result is empty.
  const std::string marker = base_url + "/_synapse/client/password_reset/email/submit_token?";
  const auto start = text.find(marker);
  if (start == std::string::npos)
    return {};
  // The link ends at the first blank, quote or angle bracket. If none follows, end is npos, and
  // the huge count computed below is cut by substr to the rest of the text.
  const auto end = text.find_first_of(" \t\r\n\"'<>", start);
  // The base URL is skipped because the result is handed to a request that takes a path. With the
  // link at 100, a base URL of 21 characters and the end at 221, 100 characters are copied from
  // position 121.
  std::string link = text.substr(start + base_url.size(), end - start - base_url.size());
  // An HTML mail writes the separators of the query as entities: "a=1&amp;b=2" becomes "a=1&b=2".
  // The text gets shorter with each replacement, so the loop ends.
  for (std::size_t amp; (amp = link.find("&amp;")) != std::string::npos;)
    link.replace(amp, 5, "&");
  return link;
}

// Accounts are prepared and passwords checked by direct requests to the server, so the outcome of
// a reset is judged by what the server accepts and not by what the core reports.
class PasswordReset : public Registration {
 protected:
  // The homeserver's answer to a password login.
  unsigned login_status(const std::string& localpart, const std::string& password) {
    const json body = {{"type", "m.login.password"},
                       {"identifier", {{"type", "m.id.user"}, {"user", localpart}}},
                       {"password", password}};
    // Only the status is returned. A successful call also opens a new session for the user,
    // separate from the one whose token came with the registration.
    return server_.request("POST", "/_matrix/client/v3/login", "", body).status;
  }

  // A fresh user with `email` as a confirmed address of the account.
  test_homeserver::RegisteredUser user_with_email(const std::string& email) {
    // Setting an address through the admin API needs an administrator's token, and spares the test
    // a confirmation mail for the address itself.
    const auto admin = server_.register_admin();
    const auto user = server_.register_user();
    // The innermost extra braces make the value an array holding one object; without them it would
    // be the object itself.
    const json threepids = {{"threepids", {{{"medium", "email"}, {"address", email}}}}};
    const auto set = server_.request(
        "PUT", "/_synapse/admin/v2/users/" + test_homeserver::percent_encode(user.user_id),
        admin.access_token, threepids);
    // This is an expectation because the fatal assertions of GoogleTest can be used only in
    // functions that return void.
    EXPECT_EQ(set.status, 200u) << set.body;
    return user;
  }
};

// Mail reaches the test by one port: every case that makes the server send some is here.
TEST_F(PasswordReset, AResetThroughTheMailedLinkSetsTheNewPassword) {
  // The catcher is created before the loop, so it is there before the first mail is requested and
  // serves both rounds.
  test_homeserver::MailCatcher mail(smtp_port());
  for (const bool logout_devices : {false, true}) {
    // Each round needs its own user, since a reset changes the password and may end the session
    // that the checks below rely on.
    const std::string email = "reset-" + random_suffix() + "@example.org";
    const auto user = user_with_email(email);
    const std::string secret = "client-secret-" + random_suffix();
    const std::string new_password = "new-password-" + random_suffix();
    LogCapture capture(data_directory() / "program.log");

    const auto requested =
        call("HalvorClient.requestPasswordReset", args(server_.base_url(), email, secret, 1));
    // The value must be a string before the next line converts it, as that conversion throws on
    // other types.
    ASSERT_TRUE(requested.ok && requested.value.is_string()) << requested.value;
    const std::string sid = requested.value;

    // Before the link is followed the server does not take the reset.
    const auto early = call("HalvorClient.resetPassword",
                            args(server_.base_url(), new_password, secret, sid, logout_devices));
    EXPECT_EQ(early.value["code"], "matrix") << early.value;

    const std::string link = reset_link(mail.next_message(), server_.base_url());
    ASSERT_FALSE(link.empty());
    // Synapse confirms on POST; a GET of the link would show a page asking the user to confirm.
    const auto confirmed = server_.request("POST", link, "", json::object());
    ASSERT_EQ(confirmed.status, 200u) << confirmed.body;

    // The arguments are the same as in the early attempt, so the followed link is what turns the
    // refusal into success.
    const auto reset = call("HalvorClient.resetPassword",
                            args(server_.base_url(), new_password, secret, sid, logout_devices));
    EXPECT_EQ(reset.value, nullptr) << reset.value;
    const std::string log = capture.finish();

    EXPECT_EQ(login_status(user.localpart, new_password), 200u);
    EXPECT_EQ(login_status(user.localpart, user.password), 403u);
    // This token dates from before the reset, so its status tells whether the reset ended existing
    // sessions: 401 with logout_devices, 200 without.
    const auto old_session =
        server_.request("GET", "/_matrix/client/v3/account/whoami", user.access_token).status;
    EXPECT_EQ(old_session, logout_devices ? 401u : 200u) << "logoutDevices " << logout_devices;
    expect_no_secret_in(log, {{"the new password", new_password}});
  }
}

TEST_F(PasswordReset, RefusalsComeBeforeAndFromTheServer) {
  // An expected object is compared with the whole error; an expected string may match either its
  // code or its errcode. The first case has two faults at once, and the answer shows which is
  // found first.
  const std::vector<std::tuple<const char*, json, json>> cases = {
      {"an unreachable server before a malformed secret",
       args("not a server!", "a@example.org", "not a secret!", 1), json("homeserver")},
      {"a malformed secret", args(server_.base_url(), "a@example.org", "not a secret!", 1),
       error("invalidId",
             "invalid identifier: a client secret is 1 to 255 characters of A-Z, a-z, 0-9, '.', "
             "'=', '_' and '-'")},
      {"an address no account has",
       args(server_.base_url(), "nobody-" + random_suffix() + "@example.org", "secret", 1),
       json("M_THREEPID_NOT_FOUND")},
  };
  for (const auto& [name, arguments, expected] : cases) {
    const auto answer = call("HalvorClient.requestPasswordReset", arguments);
    ASSERT_FALSE(answer.ok) << name;
    if (expected.is_object())
      EXPECT_EQ(answer.value, expected) << name;
    else
      EXPECT_TRUE(answer.value["code"] == expected || answer.value["errcode"] == expected)
          << name << ": " << answer.value;
  }

  // The same malformed secret is reported differently here: as an "sdk" error whose message names
  // the field, not as "invalidId".
  const auto malformed = call("HalvorClient.resetPassword",
                              args(server_.base_url(), "pw", "not a secret!", "sid", false));
  EXPECT_EQ(malformed.value["code"], "sdk") << malformed.value;
  EXPECT_NE(malformed.value["message"].get<std::string>().find("client_secret"), std::string::npos)
      << malformed.value;
}

// A homeserver that answers each path from a script: the answers in order, the last repeated.
class ScriptedServer : public CoreFixture {
 protected:
  // Whatever server name is looked up, the callback answers the stub's address, so discovery leads
  // back to the script. The stub is read when the callback runs, not when this method returns.
  client::ClientEnvironment environment() override {
    return {data_directory(),
            [this](const sdk::ids::ServerName&, bool) {
              return *sdk::api::parse_homeserver_url(stub_.url("/"));
            },
            false};
  }

  // The whole script is replaced, so the repeated last answers of an earlier round do not carry
  // over. The lock is the one answer_for takes while it reads and pops.
  void script(std::map<std::string, std::deque<json>> answers) {
    std::lock_guard lock(mutex_);
    answers_ = std::move(answers);
  }

  std::string url() const { return "http://127.0.0.1:" + std::to_string(stub_.port()); }
  // Requests add up over a test, so a test that loops takes this count before a round and passes
  // it as `skip` to bodies_sent_to.
  std::size_t received_count() const { return stub_.received().size(); }

  // The bodies of the requests to paths ending in `end`, in order, after the first `skip`
  // requests of all.
  std::vector<json> bodies_sent_to(const std::string& end, std::size_t skip = 0) const {
    std::vector<json> bodies;
    const auto received = stub_.received();
    for (std::size_t i = skip; i < received.size(); ++i) {
      const auto& request = received[i];
      // The query is cut off before the comparison; without a '?' find gives npos and the whole
      // target stays. A matching request must have a JSON body, or the parse throws.
      if (request.target.substr(0, request.target.find('?')).ends_with(end))
        bodies.push_back(json::parse(request.body));
    }
    return bodies;
  }

  // {"status": …, "body": …} as the answer.
  static json reply(unsigned status, json body) { return {{"status", status}, {"body", body}}; }

 private:
  StubResponse answer_for(const StubRequest& request) {
    const std::string path = request.target.substr(0, request.target.find('?'));
    std::lock_guard lock(mutex_);
    // Keys are tried in map order and the first that ends the path and has answers left is used,
    // so keys should not be endings of each other.
    for (auto& [end, queue] : answers_) {
      if (!path.ends_with(end) || queue.empty())
        continue;
      // The answer is copied because pop_front destroys the element. The last one stays in the
      // queue: with answers A and B, three requests get A, B, B.
      const json next = queue.front();
      if (queue.size() > 1)
        queue.pop_front();
      StubResponse response;
      response.status = next.at("status");
      response.body = next.at("body").dump();
      return response;
    }
    StubResponse missing;
    missing.status = 404;
    missing.body = R"({"errcode":"M_UNRECOGNIZED","error":"Unrecognized request"})";
    return missing;
  }

  std::mutex mutex_;
  std::map<std::string, std::deque<json>> answers_;
  // Declared last so that it is built after the mutex and the answers its handler uses, and
  // destroyed before them.
  StubServer stub_{[this](const StubRequest& request) { return answer_for(request); }};
};

constexpr const char* kRegister = "/_matrix/client/v3/register";
constexpr const char* kLogin = "/_matrix/client/v3/login";
constexpr const char* kVersions = "/_matrix/client/versions";

// Builds the body of a 401 that asks for further stages. Flows [["a", "b"]] become [{"stages":
// ["a", "b"]}]. Keys in `extra` are merged last and replace those of the same name.
json challenge(const json& flows, const json& completed, const json& extra = json::object()) {
  json body = {{"session", "uia-session"}, {"flows", json::array()}, {"completed", completed}};
  for (const auto& stages : flows)
    body["flows"].push_back({{"stages", stages}});
  body.update(extra);
  return body;
}

using RegistrationStages = ScriptedServer;

TEST_F(RegistrationStages, TheTokenGoesOnlyIntoItsStageAndAnAccountWithoutSessionSignsIn) {
  const json flows = json::parse(R"([["m.login.registration_token", "m.login.dummy"]])");
  for (const std::string token : {"token-1", ""}) {
    // Registration is answered three times: nothing completed, the token stage completed, then an
    // account without an access token. That last answer is what makes the login necessary.
    script({{kVersions, {reply(200, {{"versions", {"v1.11"}}})}},
            {kRegister,
             {reply(401, challenge(flows, json::array())),
              reply(401, challenge(flows, {"m.login.registration_token"})),
              reply(200, {{"user_id", "@ann:example.org"}})}},
            {kLogin,
             {reply(200, {{"user_id", "@ann:example.org"},
                          {"access_token", "syt_a"},
                          {"device_id", "DEV"},
                          {"refresh_token", "syr_a"}})}}});
    const auto before = received_count();
    const auto registered =
        call("HalvorClient.register",
             args(url(), "ann", "pw", "Laptop", token, store_config("acct-" + random_suffix())));
    EXPECT_EQ(registered.value["props"]["userId"], "@ann:example.org") << registered.value;

    const json first = {{"username", "ann"},
                        {"password", "pw"},
                        {"initial_device_display_name", "Laptop"},
                        {"refresh_token", true},
                        {"inhibit_login", false}};
    json second = first;
    second["auth"] = {
        {"type", "m.login.registration_token"}, {"session", "uia-session"}, {"token", token}};
    // Built from the first body and not from the second, so the comparison fails if the token is
    // sent along with the dummy stage.
    json third = first;
    third["auth"] = {{"type", "m.login.dummy"}, {"session", "uia-session"}};
    // Comparing whole vectors also checks the number and order of the requests, and that no body
    // has a field beyond those listed.
    EXPECT_EQ(bodies_sent_to(kRegister, before), (std::vector<json>{first, second, third}))
        << token;
    const json login = {{"type", "m.login.password"},
                        {"identifier", {{"type", "m.id.user"}, {"user", "ann"}}},
                        {"password", "pw"},
                        {"initial_device_display_name", "Laptop"},
                        {"refresh_token", true}};
    EXPECT_EQ(bodies_sent_to(kLogin, before), std::vector<json>{login}) << token;
  }
}

TEST_F(RegistrationStages, AServerThatKeepsRefusingOrWantsAPersonIsReported) {
  const json rejected = challenge(json::parse(R"([["m.login.registration_token"]])"), json::array(),
                                  {{"errcode", "M_UNAUTHORIZED"}, {"error", "Invalid token"}});
  // Two alternative flows, the first with two stages. The expected message joins stages with " ->
  // " and flows with ", ".
  const json person = challenge(
      json::parse(R"([["m.login.recaptcha", "m.login.terms"], ["m.login.email.identity"]])"),
      json::array());
  // The last field is the number of registration requests expected. A wrong token gives 4: one
  // without auth, then three that carry the token. The other cases stop after the first answer.
  const std::vector<std::tuple<const char*, json, json, std::size_t>> cases = {
      {"a token refused every time", rejected, "wrong", 4},
      {"a token flow but no token", rejected, nullptr, 1},
      {"only stages a person completes", person, "token", 1},
  };
  // Matched to the cases by index, so both lists must keep the same order.
  const std::vector<json> expected = {
      {{"code", "matrix"}, {"message", "Invalid token"}, {"errcode", "M_UNAUTHORIZED"}},
      error("sdk", "m.login.registration_token"),
      error("sdk", "m.login.recaptcha -> m.login.terms, m.login.email.identity"),
  };
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const auto& [name, answer, token, requests] = cases[i];
    const auto before = received_count();
    // The single 401 is never used up, so the server refuses for as long as the core keeps trying.
    script(
        {{kVersions, {reply(200, {{"versions", {"v1.11"}}})}}, {kRegister, {reply(401, answer)}}});
    const auto refused =
        call("HalvorClient.register",
             args(url(), "ann", "pw", "Laptop", token, store_config("acct-" + random_suffix())));
    EXPECT_EQ(refused.value, expected[i]) << name;
    const auto sent = bodies_sent_to(kRegister, before);
    EXPECT_EQ(sent.size(), requests) << name;
    // Starts at 1 because the opening request carries no auth. Where one request is expected, the
    // loop has nothing to check.
    for (std::size_t n = 1; n < sent.size(); ++n)
      EXPECT_EQ(sent[n]["auth"]["token"], token) << name;
  }
}

}  // namespace
}  // namespace halvorsine::integration
