// The account operations the homeserver guards with re-authentication, against the run's
// Synapse, through the core as the page drives them: the password, other devices, deactivation
// and e-mail addresses (the server's mail reaches a catcher on loopback).

#include <fstream>
#include <random>
#include <string>

#include "tests/homeserver/mail_catcher.hpp"
#include "tests/homeserver/path_encoding.hpp"
#include "tests/integration/log_capture.hpp"
#include "tests/integration/two_users.hpp"

namespace halvorsine::integration {
namespace {

// The generator is seeded once per process and then advances, so calls within a run differ as well
// as calls in different runs. This keeps passwords and addresses from repeating on the server.
std::string random_suffix() {
  static std::mt19937_64 generator{std::random_device{}()};
  return std::to_string(generator());
}

// A null session is left out of the object instead of being sent as null.
json password_answer(const std::string& password, const json& session) {
  json answer = {{"type", "password"}, {"password", password}};
  if (!session.is_null())
    answer["session"] = session;
  return answer;
}

// The port the test homeserver sends its mail to.
unsigned short mail_port() {
  // When the variable is unset the stream opens no file, the parse throws, and the test fails
  // there instead of going on with a made-up port.
  const char* state_file = std::getenv(test_homeserver::kStateVariable);
  std::ifstream in(state_file ? state_file : "");
  return json::parse(in).at("smtp_port").get<unsigned short>();
}

// The `token` of the validation link in an add-address mail; empty when there is none.
std::string mailed_token(const std::string& mail) {
  const std::string text = test_homeserver::readable_mail_text(mail);
  const auto link = text.find("/_matrix/client/unstable/add_threepid/email/submit_token?");
  // The search for "token=" begins at the link, so the same text earlier in the mail is not picked
  // up. A missing link passes npos on to the check below.
  const auto start = link == std::string::npos ? link : text.find("token=", link);
  if (start == std::string::npos)
    return {};
  // Six is the length of "token=". From "submit_token?token=AbC&sid=1" the result is "AbC".
  const auto value = start + 6;
  // The token ends at the next parameter, quote, tag or white space. If none follows, the count
  // becomes very large and substr takes the rest of the text.
  return text.substr(value, text.find_first_of("&\" \r\n<", value) - value);
}

class Reauthentication : public TwoUsers {
 protected:
  void SetUp() override {
    TwoUsers::SetUp();
    client_ = sign_in_a();
  }

  Answer client_call(const std::string& method, const json& arguments) {
    return call("HalvorClient." + method, arguments, client_);
  }

  // The answer of a first call, which must ask for the password; answers the session.
  json expect_password_asked(const Answer& first) {
    // Being asked for the password is a successful answer with its own status, not an error, so ok
    // must be true.
    EXPECT_TRUE(first.ok) << first.value;
    EXPECT_EQ(first.value.value("status", ""), "authRequired") << first.value;
    const json flows = first.value.value("flows", json::array());
    // Looks for a flow made of the password stage alone, since the tests answer with nothing else.
    EXPECT_NE(std::find(flows.begin(), flows.end(), json::array({"m.login.password"})), flows.end())
        << first.value;
    // The default of 1 is not null, so the check also fails when the field is missing: ssoUrl must
    // be there and be null.
    EXPECT_TRUE(first.value.value("ssoUrl", json(1)).is_null()) << first.value;
    // Comes back null if the answer had no session. The checks above do not stop the test, so a
    // caller that depends on the session has to check it.
    return first.value.value("session", json());
  }

  // Asks the server directly, past the program. Each success also signs in a further device, which
  // matters to tests that count devices.
  unsigned login_status(const std::string& user, const std::string& password) {
    const json body = {{"type", "m.login.password"},
                       {"identifier", {{"type", "m.id.user"}, {"user", user}}},
                       {"password", password}};
    return server_.request("POST", "/_matrix/client/v3/login", "", body).status;
  }

  static void expect_done(const Answer& answer) {
    EXPECT_TRUE(answer.ok) << answer.value;
    // Compares the whole value, so a leftover session or flow list in a finished answer fails too.
    EXPECT_EQ(answer.value, json({{"status", "done"}}));
  }

  std::uint64_t client_ = 0;
};

TEST_F(Reauthentication, APasswordChangeAsksForThePasswordRefusesAWrongOneAndThenTakesTheNewOne) {
  const std::string new_password = "changed-password-" + random_suffix();
  // Started before the first call that carries a password, so that the check at the end covers
  // every step of the test.
  LogCapture capture(data_directory() / "program.log");
  const json session =
      expect_password_asked(client_call("changePasswordWithAuth", args(new_password, nullptr)));
  ASSERT_TRUE(session.is_string());

  // A wrong password must not use up the session: the correct answer below continues with the same
  // one.
  const auto wrong = client_call("changePasswordWithAuth",
                                 args(new_password, password_answer("not-the-password", session)));
  EXPECT_FALSE(wrong.ok);
  EXPECT_EQ(wrong.value.value("code", ""), "invalidCredentials") << wrong.value;
  // The refused attempt must have left the old password in force.
  EXPECT_EQ(login_status(a_.user_id, a_.password), 200u);

  expect_done(client_call("changePasswordWithAuth",
                          args(new_password, password_answer(a_.password, session))));
  EXPECT_EQ(login_status(a_.user_id, a_.password), 403u);
  EXPECT_EQ(login_status(a_.user_id, new_password), 200u);
  // The program's own device stays signed in; the others were signed out.
  EXPECT_TRUE(client_call("ownProfile", args()).ok);
  // This is the token from A's registration, a device other than the program's. After this point
  // the test can no longer use it for raw requests.
  EXPECT_EQ(server_.request("GET", "/_matrix/client/v3/account/whoami", a_.access_token).status,
            401u);
  // A guarded request right after still passes: it needs the session's token to be one the
  // server keeps, not one it only answers from its cache.
  const json other = {{"type", "m.login.password"},
                      {"identifier", {{"type", "m.id.user"}, {"user", a_.user_id}}},
                      {"password", new_password}};
  // The password change signed out the other devices, so a new one is needed as something to
  // delete.
  const auto login = server_.request("POST", "/_matrix/client/v3/login", "", other);
  ASSERT_EQ(login.status, 200u) << login.body;
  const json device = json::array({login.json().at("device_id")});
  // The authentication given for the password change does not carry over: this request has to ask
  // again and gets its own session.
  const json again =
      expect_password_asked(client_call("deleteDevicesWithAuth", args(device, nullptr)));
  expect_done(
      client_call("deleteDevicesWithAuth", args(device, password_answer(new_password, again))));
  // Both passwords have passed through the program by now, so neither may appear in the captured
  // log.
  expect_no_secret_in(capture.finish(),
                      {{"the old password", a_.password}, {"the new password", new_password}});
}

TEST_F(Reauthentication, AnotherDeviceIsDeletedAfterThePassword) {
  const json other = {{"type", "m.login.password"},
                      {"identifier", {{"type", "m.id.user"}, {"user", a_.user_id}}},
                      {"password", a_.password}};
  const auto login = server_.request("POST", "/_matrix/client/v3/login", "", other);
  ASSERT_EQ(login.status, 200u) << login.body;
  const std::string device = login.json().at("device_id");
  // Asks the server anew on each call, so the lists before and after the deletion are independent.
  // It uses the registration's token, which stays valid here because the password does not change.
  const auto devices = [&] {
    std::vector<std::string> ids;
    const json listed = as(a_.access_token, "GET", "/_matrix/client/v3/devices");
    for (const auto& entry : listed.at("devices"))
      ids.push_back(entry.at("device_id"));
    return ids;
  };
  const auto before = devices();
  // Without this the check for absence at the end would also pass if the device had never been
  // listed.
  ASSERT_NE(std::find(before.begin(), before.end(), device), before.end());

  const json session = expect_password_asked(
      client_call("deleteDevicesWithAuth", args(json::array({device}), nullptr)));
  // The second call repeats the same device list and adds the password with the session from the
  // first.
  expect_done(client_call("deleteDevicesWithAuth",
                          args(json::array({device}), password_answer(a_.password, session))));
  const auto left = devices();
  EXPECT_EQ(std::find(left.begin(), left.end(), device), left.end());
  EXPECT_EQ(left.size(), 2u);  // the registration's and the program's
}

TEST_F(Reauthentication, AThrowawayAccountIsDeactivated) {
  const json session =
      expect_password_asked(client_call("deactivateAccountWithAuth", args(false, nullptr)));
  // The fallback answer never counts as a wrong password: the server asks again.
  const auto fallback = client_call("deactivateAccountWithAuth",
                                    args(false, json{{"type", "fallback"}, {"session", session}}));
  EXPECT_EQ(fallback.value.value("status", ""), "authRequired") << fallback.value;
  // Uses the session of the very first call, which must have survived the fallback answer in
  // between.
  expect_done(
      client_call("deactivateAccountWithAuth", args(false, password_answer(a_.password, session))));
  // The password is the right one, so the refusal shows that the account itself is closed.
  EXPECT_EQ(login_status(a_.user_id, a_.password), 403u);
}

TEST_F(Reauthentication, AnEmailAddressIsAddedThroughTheMailedCodeAndRemoved) {
  // The catcher is set up before the mail is requested, so that it is there when the server sends.
  test_homeserver::MailCatcher mail(mail_port());
  const std::string address = "ada-" + random_suffix() + "@example.org";
  // The secret and the sid together name one validation, so the same pair goes into each call that
  // adds this address.
  const std::string secret = "secret-" + random_suffix();
  const auto sid = client_call("requestEmailToken", args(address, secret, 1));
  ASSERT_TRUE(sid.ok && sid.value.is_string()) << sid.value;
  const std::string token = mailed_token(mail.next_message());
  ASSERT_FALSE(token.empty());

  // A wrong code is refused at once; the right one (with white space around it, as pasted)
  // validates the address, and the addition asks for the password.
  const auto wrong = client_call("addEmailWithAuth", args(secret, sid.value, "wrong", nullptr));
  EXPECT_EQ(wrong.value.value("errcode", ""), "M_THREEPID_AUTH_FAILED") << wrong.value;
  const json session = expect_password_asked(
      client_call("addEmailWithAuth", args(secret, sid.value, " " + token + "\n", nullptr)));
  // The code is null this time: the call before has already validated the address, and only the
  // password is still due.
  expect_done(client_call("addEmailWithAuth",
                          args(secret, sid.value, nullptr, password_answer(a_.password, session))));

  const auto listed = client_call("emailAddresses", args());
  ASSERT_TRUE(listed.ok) << listed.value;
  ASSERT_EQ(listed.value.size(), 1u) << listed.value;
  EXPECT_EQ(listed.value[0].at("medium"), "email");
  EXPECT_EQ(listed.value[0].at("address"), address);
  // A zero would mean that no validation time came through from the server.
  EXPECT_GT(listed.value[0].at("validatedAt").get<std::uint64_t>(), 0u);

  EXPECT_TRUE(client_call("removeEmail", args(address)).value.is_null());
  // An account without addresses reads as an empty list, not as null.
  EXPECT_EQ(client_call("emailAddresses", args()).value, json::array());

  // Only one half of each pair is unusable, so each case tests one rule: characters that are not
  // allowed in the secret or in the sid, an empty secret, and a secret of 256 characters, one
  // above the 255 that Matrix permits.
  for (const auto& [secret_text, sid_text] :
       {std::pair<std::string, std::string>{"not a secret!", "abc"},
        {"secret", "not a sid!"},
        {"", "abc"},
        {std::string(256, 'a'), "abc"}}) {
    const auto refused =
        client_call("addEmailWithAuth", args(secret_text, sid_text, nullptr, nullptr));
    EXPECT_EQ(refused.value.value("code", ""), "invalidId") << secret_text << " " << sid_text;
  }
  // The request for the mail applies the same rule to the secret as the addition does.
  EXPECT_EQ(
      client_call("requestEmailToken", args(address, "not a secret!", 1)).value.value("code", ""),
      "invalidId");
}

}  // namespace
}  // namespace halvorsine::integration
