// Writer tests of the records that sign-in, server probes and re-authentication return.

#include <gtest/gtest.h>

#include <limits>

#include "core/records/qr_login_status.hpp"
#include "core/records/registration_info.hpp"
#include "core/records/server_capabilities.hpp"
#include "core/records/server_info.hpp"
#include "core/records/sync_state.hpp"
#include "core/records/third_party_id.hpp"
#include "core/records/uia_outcome.hpp"
#include "core/records/write_json_testing.hpp"

namespace halvorsine::records {
namespace {

using testing::expect_golden;
using testing::golden;

// An absent id or icon is written as null and an empty provider list as [], so the keys of the
// object do not depend on the data.
TEST(SignInRecordsTest, ServerInfoAndIdentityProviders) {
  // Used both alone and inside a server's sso list, where the same provider text has to appear
  // unchanged.
  const IdentityProvider github{.id = "oidc-github", .name = "GitHub", .icon = "mxc://s/gh"};
  // The last case puts a full provider next to one with just a name, which shows that a null in
  // one list item leaves its neighbour untouched.
  expect_golden({
      golden("provider without id or icon", IdentityProvider{.name = "Corporate"},
             R"({"id":null,"name":"Corporate","icon":null})"),
      golden("provider with all", github,
             R"({"id":"oidc-github","name":"GitHub","icon":"mxc://s/gh"})"),
      golden("server without single sign-on", ServerInfo{.homeserver_url = "https://hs"},
             R"({"homeserverUrl":"https://hs","oauth":false,"password":false,"sso":[],)"
             R"("qrLogin":false})"),
      golden("server with every method",
             ServerInfo{.homeserver_url = "https://hs",
                        .oauth = true,
                        .password = true,
                        .sso = {github, IdentityProvider{.name = "Corporate"}},
                        .qr_login = true},
             R"({"homeserverUrl":"https://hs","oauth":true,"password":true,"sso":[)"
             R"({"id":"oidc-github","name":"GitHub","icon":"mxc://s/gh"},)"
             R"({"id":null,"name":"Corporate","icon":null}],"qrLogin":true})"),
  });
}

// The tag key here is "type". A variant without data writes the tag alone, as in
// {"type":"starting"}; the others add their members after it.
TEST(SignInRecordsTest, QrLoginStatusWritesEveryVariantWithItsTagFirst) {
  using S = QrLoginStatus;
  // The check code must come out as a JSON number: 7 as 7 and 255 as 255, not as a character or a
  // negative value. The key user_code keeps its underscore, unlike the camel-case keys of the
  // other records here, and is written as null when there is no code.
  expect_golden({
      golden("starting", S{S::Starting{}}, R"({"type":"starting"})"),
      golden("showQr", S{S::ShowQr{.data = "AAEC/w=="}}, R"({"type":"showQr","data":"AAEC/w=="})"),
      golden("enterCheckCode", S{S::EnterCheckCode{}}, R"({"type":"enterCheckCode"})"),
      golden("showCheckCode as an integer", S{S::ShowCheckCode{.code = 7}},
             R"({"type":"showCheckCode","code":7})"),
      golden("showCheckCode at the top of its range", S{S::ShowCheckCode{.code = 255}},
             R"({"type":"showCheckCode","code":255})"),
      golden("waitingForApproval without user code", S{S::WaitingForApproval{}},
             R"({"type":"waitingForApproval","user_code":null})"),
      golden("waitingForApproval with user code", S{S::WaitingForApproval{.user_code = "X7-2"}},
             R"({"type":"waitingForApproval","user_code":"X7-2"})"),
      golden("approveInBrowser", S{S::ApproveInBrowser{.url = "https://id/approve"}},
             R"({"type":"approveInBrowser","url":"https://id/approve"})"),
      golden("syncingSecrets", S{S::SyncingSecrets{}}, R"({"type":"syncingSecrets"})"),
      golden("done", S{S::Done{}}, R"({"type":"done"})"),
  });
}

// Flows are a list of lists, and a term is a two-item array of name and address rather than an
// object.
TEST(SignInRecordsTest, RegistrationInfo) {
  // The empty flow in the middle must survive as [] between its neighbours. Dropping it would turn
  // three flows into two and shift the position of the last one.
  expect_golden({
      golden("closed", RegistrationInfo{}, R"({"enabled":false,"flows":[],"terms":[]})"),
      golden(
          "open with flows and terms",
          RegistrationInfo{.enabled = true,
                           .flows = {{"m.login.recaptcha", "m.login.terms"}, {}, {"m.login.dummy"}},
                           .terms = {{"privacy_policy", "https://hs/privacy"}}},
          R"({"enabled":true,"flows":[["m.login.recaptcha","m.login.terms"],[],)"
          R"(["m.login.dummy"]],"terms":[["privacy_policy","https://hs/privacy"]]})"),
  });
}

// This union names its variant under "status", where the QR login union uses "type", so the two
// cannot share one reader that looks for a fixed tag key.
TEST(SignInRecordsTest, UiaOutcomeUsesTheStatusTag) {
  // A default AuthRequired still writes its three members: null for the session, [] for the flows
  // and null for ssoUrl. A reader can therefore tell "no fallback page" from a missing key.
  expect_golden({
      golden("done", UiaOutcome{UiaOutcome::Done{}}, R"({"status":"done"})"),
      golden("authRequired without session or fallback page",
             UiaOutcome{UiaOutcome::AuthRequired{}},
             R"({"status":"authRequired","session":null,"flows":[],"ssoUrl":null})"),
      golden("authRequired with all",
             UiaOutcome{UiaOutcome::AuthRequired{
                 .session = "xyz",
                 .flows = {{"m.login.password"}, {"m.login.sso"}},
                 .sso_url = "https://hs/_matrix/client/v3/auth/m.login.sso/fallback/web"}},
             R"({"status":"authRequired","session":"xyz","flows":[["m.login.password"],)"
             R"(["m.login.sso"]],"ssoUrl":"https://hs/_matrix/client/v3/auth/m.login.sso/)"
             R"(fallback/web"})"),
  });
}

// Covers the edges of the numeric members: an absent number, a zero and the largest 64-bit value.
TEST(SignInRecordsTest, ServerCapabilitiesFeaturesAndThirdPartyIds) {
  // This is 2^64 - 1, or 18446744073709551615. A double holds whole numbers exactly just up to
  // 2^53, so a writer that went through one would change the last digits and fail the time case
  // below.
  constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();
  // An upload size of 0 is written as 0, while an unset one is null; testing the number for truth
  // instead of presence would merge the two. Room versions are written as pairs, so
  // ["10","stable"] is one version with its stability.
  expect_golden({
      golden("capabilities without versions or upload limit",
             ServerCapabilities{.default_room_version = "10"},
             R"({"defaultRoomVersion":"10","roomVersions":[],"changePassword":false,)"
             R"("change3pid":false,"uploadSize":null})"),
      golden("capabilities with all",
             ServerCapabilities{.default_room_version = "10",
                                .room_versions = {{"10", "stable"}, {"org.x.11", "unstable"}},
                                .change_password = true,
                                .change_3pid = true,
                                .upload_size = 0},
             R"({"defaultRoomVersion":"10","roomVersions":[["10","stable"],)"
             R"(["org.x.11","unstable"]],"changePassword":true,"change3pid":true,)"
             R"("uploadSize":0})"),
      golden("features, none", ServerFeatures{}, R"({"versions":[],"unstableFeatures":[]})"),
      golden("features", ServerFeatures{.versions = {"v1.1", "v1.11"}, .unstable_features = {"a"}},
             R"({"versions":["v1.1","v1.11"],"unstableFeatures":["a"]})"),
      golden("third-party id at the largest time",
             ThirdPartyId{.medium = "email", .address = "a@b.c", .validated_at = kMax},
             R"({"medium":"email","address":"a@b.c","validatedAt":18446744073709551615})"),
  });
}

// These enums are written as a JSON string with no object around it. The raw literals therefore
// include the quotes: the expected text for kIdle is six characters long.
TEST(SignInRecordsTest, SyncAndLoadStatesAreBareStrings) {
  // Each enumerator of both enums has a case, so a name that is misspelled or moved out of
  // enumerator order in either name table makes one of them fail.
  expect_golden({
      golden("idle", SyncState::kIdle, R"("idle")"),
      golden("running", SyncState::kRunning, R"("running")"),
      golden("offline", SyncState::kOffline, R"("offline")"),
      golden("error", SyncState::kError, R"("error")"),
      golden("terminated", SyncState::kTerminated, R"("terminated")"),
      golden("loading", LoadState::kLoading, R"("loading")"),
      golden("cached", LoadState::kCached, R"("cached")"),
      golden("synced", LoadState::kSynced, R"("synced")"),
  });
}

}  // namespace
}  // namespace halvorsine::records
