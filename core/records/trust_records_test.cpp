// Writer tests of encryption status, verification flows, devices and identity trust.

#include <gtest/gtest.h>

#include <vector>

#include "core/records/device_info.hpp"
#include "core/records/encryption_status.hpp"
#include "core/records/identity_change.hpp"
#include "core/records/user_trust.hpp"
#include "core/records/verification_status.hpp"
#include "core/records/write_json_testing.hpp"

namespace halvorsine::records {
namespace {

using testing::expect_golden;
using testing::golden;

// Checks that the recovery state is written as a name and the other members as plain booleans. A
// default status reports `unknown`, so a status that was never filled in does not claim that
// recovery is disabled.
TEST(TrustRecordsTest, EncryptionStatusWritesRecoveryByName) {
  // The two full records cover the names `unknown` and `enabled`. The remaining names are checked
  // on the bare enum, which spares a whole record for each.
  expect_golden({
      golden("every flag false", EncryptionStatus{},
             R"({"recovery":"unknown","deviceVerified":false,"backupEnabled":false,)"
             R"("crossSigningComplete":false})"),
      golden("every flag true",
             EncryptionStatus{.recovery = RecoveryState::kEnabled,
                              .device_verified = true,
                              .backup_enabled = true,
                              .cross_signing_complete = true},
             R"({"recovery":"enabled","deviceVerified":true,"backupEnabled":true,)"
             R"("crossSigningComplete":true})"),
      golden("disabled", RecoveryState::kDisabled, R"("disabled")"),
      golden("incomplete", RecoveryState::kIncomplete, R"("incomplete")"),
  });
}

// Each step of a verification is an object tagged under `state`. Steps without data are still
// objects that hold just the tag, unlike send states, which are bare strings.
TEST(TrustRecordsTest, VerificationStatusWritesEveryVariantWithTheStateTag) {
  using V = VerificationStatus;
  // The emoji step carries both forms of the comparison, the symbols with their descriptions and
  // the three numbers. Both lists keep their order, and a 0 among the numbers is written like any
  // other. A cancellation has `byUs` in either case, and it is `false` unless set.
  expect_golden({
      golden("requested", V{V::Requested{}}, R"({"state":"requested"})"),
      golden("incoming", V{V::Incoming{.other_user = "@a:s", .is_self = true}},
             R"({"state":"incoming","otherUser":"@a:s","isSelf":true})"),
      golden("ready", V{V::Ready{}}, R"({"state":"ready"})"),
      golden("sasIncoming", V{V::SasIncoming{}}, R"({"state":"sasIncoming"})"),
      golden("sasStarted", V{V::SasStarted{}}, R"({"state":"sasStarted"})"),
      golden("emojis",
             V{V::Emojis{.emojis = {{.symbol = "🐶", .description = "Dog"},
                                    {.symbol = "🔑", .description = "Key"}},
                         .decimals = {1234, 0, 65535}}},
             R"({"state":"emojis","emojis":[{"symbol":"🐶","description":"Dog"},)"
             R"({"symbol":"🔑","description":"Key"}],"decimals":[1234,0,65535]})"),
      golden("confirmed", V{V::Confirmed{}}, R"({"state":"confirmed"})"),
      golden("done", V{V::Done{}}, R"({"state":"done"})"),
      golden("cancelled by the other side", V{V::Cancelled{.reason = "m.user"}},
             R"({"state":"cancelled","reason":"m.user","byUs":false})"),
      golden("cancelled by us", V{V::Cancelled{.reason = "m.mismatched_sas", .by_us = true}},
             R"({"state":"cancelled","reason":"m.mismatched_sas","byUs":true})"),
  });
}

// Covers records in which missing knowledge and a negative answer look different. A device that
// was never seen has `null` for its name, address and time, but its three flags are `false`.
TEST(TrustRecordsTest, DevicesUserTrustAndIdentityChanges) {
  // The trust flags are written as given, so `verified` and `verificationViolation` can both be
  // true. Identity changes are written as a bare array in the order of the vector. Their `state`
  // is an ordinary member that follows `userId`, not a union tag that has to come first.
  expect_golden({
      golden("device never seen", DeviceInfo{.device_id = "D"},
             R"({"deviceId":"D","displayName":null,"lastSeenIp":null,"lastSeenTs":null,)"
             R"("isCurrent":false,"isVerified":false,"crossSignedByOwner":false})"),
      golden("device with all",
             DeviceInfo{.device_id = "D",
                        .display_name = "Laptop",
                        .last_seen_ip = "192.0.2.1",
                        .last_seen_ts = 12,
                        .is_current = true,
                        .is_verified = true,
                        .cross_signed_by_owner = true},
             R"({"deviceId":"D","displayName":"Laptop","lastSeenIp":"192.0.2.1",)"
             R"("lastSeenTs":12,"isCurrent":true,"isVerified":true,"crossSignedByOwner":true})"),
      golden("no identity", UserTrust{},
             R"({"hasIdentity":false,"verified":false,"verificationViolation":false})"),
      golden("violated identity",
             UserTrust{.has_identity = true, .verified = true, .verification_violation = true},
             R"({"hasIdentity":true,"verified":true,"verificationViolation":true})"),
      golden("identity changes",
             std::vector<IdentityChange>{
                 {.user_id = "@a:s", .state = IdentityState::kVerified},
                 {.user_id = "@b:s", .state = IdentityState::kPinned},
                 {.user_id = "@c:s", .state = IdentityState::kPinViolation},
                 {.user_id = "@d:s", .state = IdentityState::kVerificationViolation}},
             R"([{"userId":"@a:s","state":"verified"},{"userId":"@b:s","state":"pinned"},)"
             R"({"userId":"@c:s","state":"pinViolation"},)"
             R"({"userId":"@d:s","state":"verificationViolation"}])"),
  });
}

}  // namespace
}  // namespace halvorsine::records
