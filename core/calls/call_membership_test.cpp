/*
 * Checks the membership functions and three helpers from the neighbouring headers: the renewal
 * deadline, the reading of JWT claims and the test for allowed service URLs. The parser tests
 * start from one small live content, change it, and pass a fixed time in place of the clock. The
 * others call a function with literal input and compare the answer.
 */
#include "core/calls/call_membership.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "core/calls/membership_upkeep.hpp"
#include "core/calls/sfu_token.hpp"

namespace halvorsine::calls {
namespace {

using records::JsonValue;

// Larger than the default lifetime of 14'400'000 ms, so the subtractions from it below cannot wrap
// under zero.
constexpr std::uint64_t kNow = 1'000'000'000;

// Sent one second before `kNow`, so content without times of its own is still live under the
// default lifetime.
JsonValue membership_event(JsonValue content) {
  return {{"sender", "@ann:example.org"},
          {"event_id", "$m"},
          {"origin_server_ts", kNow - 1000},
          {"content", std::move(content)}};
}

// Holds just the three keys the parser insists on; the cases below show that taking away any one
// of them gives no member.
JsonValue live_content() {
  return {{"application", "m.call"}, {"scope", "m.room"}, {"device_id", "DEV"}};
}

TEST(ParseCallMember, KeepsOnlyLiveMembershipsOfTheRoomsSingleCall) {
  struct Case {
    const char* what;
    JsonValue change;  // merged into a live content; null values remove the key
    bool member;
  };
  // The two odd "expires" values are paired with a creation 10 ms ago: read as a lifetime of -1 or
  // 1 they would have ended already, so a live result shows that the four-hour default was used.
  const std::vector<Case> cases = {
      {"a live membership", JsonValue::object(), true},
      {"call_id absent or not a string", {{"call_id", 5}}, true},
      {"another call", {{"call_id", "x"}}, false},
      {"no application", {{"application", nullptr}}, false},
      {"another application", {{"application", "m.other"}}, false},
      {"no scope", {{"scope", nullptr}}, false},
      {"no device", {{"device_id", nullptr}}, false},
      {"ends exactly now", {{"created_ts", kNow - 10}, {"expires", 10}}, true},
      {"ended a millisecond ago", {{"created_ts", kNow - 11}, {"expires", 10}}, false},
      {"negative expires counts as absent", {{"created_ts", kNow - 10}, {"expires", -1}}, true},
      {"fractional expires counts as absent", {{"created_ts", kNow - 10}, {"expires", 1.5}}, true},
      {"no expires: 4 hours", {{"created_ts", kNow - 14'400'001}}, false},
      // A member can write any creation time; the sum must not wrap round to a live one.
      {"created_ts + expires overflows",
       {{"created_ts", UINT64_MAX - 5}, {"expires", UINT64_MAX - 5}},
       true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // A new content for each case, because `merge_patch` changes it in place and one case would
    // leak into the next.
    auto content = live_content();
    content.merge_patch(c.change);
    EXPECT_EQ(parse_call_member(membership_event(content), "@bob:x", "B", kNow).has_value(),
              c.member);
  }
  // The empty content is what a device publishes when it left.
  EXPECT_FALSE(parse_call_member(membership_event(JsonValue::object()), "@b:x", "B", kNow));
}

TEST(ParseCallMember, FillsTheRecordFromTheEvent) {
  auto content = live_content();
  content["m.call.intent"] = "video";
  // The first entry has another type and is passed over, the second needs its blanks and slashes
  // trimmed, and the third must not be reached.
  content["foci_preferred"] = {{{"type", "other"}},
                               {{"type", "livekit"}, {"livekit_service_url", " https://a// "}},
                               {{"type", "livekit"}, {"livekit_service_url", "https://b"}}};
  const auto member = parse_call_member(membership_event(content), "@ann:example.org", "DEV", kNow);
  ASSERT_TRUE(member);
  EXPECT_EQ(member->identity, "@ann:example.org:DEV");
  EXPECT_EQ(member->service_url, "https://a");
  EXPECT_EQ(member->intent, "video");
  // Without "created_ts" the joining time is the event's own time.
  EXPECT_EQ(member->joined_at, kNow - 1000);
  EXPECT_TRUE(member->is_own_device);
  EXPECT_EQ(member->membership_event_id, "$m");

  // The first LiveKit focus decides, even without a URL; created_ts wins over the event's time;
  // the same user's other device is not the own one.
  content["foci_preferred"] = {{{"type", "livekit"}},
                               {{"type", "livekit"}, {"livekit_service_url", "https://b"}}};
  content["created_ts"] = 5;
  // Needed to keep the membership live: created at 5 it ends at `kNow` + 5, while the default
  // lifetime would have ended it long before.
  content["expires"] = kNow;
  const auto other = parse_call_member(membership_event(content), "@ann:example.org", "X", kNow);
  ASSERT_TRUE(other);
  EXPECT_EQ(other->service_url, std::nullopt);
  EXPECT_EQ(other->joined_at, 5u);
  EXPECT_FALSE(other->is_own_device);
}

TEST(NormalizeServiceUrl, TrimsBlanksAndEveryTrailingSlash) {
  EXPECT_EQ(normalize_service_url(" \t https://sfu.example.org/jwt/// \n"),
            "https://sfu.example.org/jwt");
  // In UTF-8 the first blank takes three bytes and the last one two, so both ends must be trimmed
  // by whole sequences.
  EXPECT_EQ(normalize_service_url("\u3000https://a\u00A0"), "https://a");
  EXPECT_EQ(normalize_service_url("///"), "");
  // Letter case is left alone.
  EXPECT_EQ(normalize_service_url("HTTPS://A/b"), "HTTPS://A/b");
}

TEST(MembershipContent, HoldsCreatedTsOnlyOnRenewals) {
  const MembershipFacts facts{"!r:x", "DEV", "@a:x:DEV", "audio", "https://s"};
  const auto first = build_membership_content(facts, 14'400'000, std::nullopt);
  // Comparing the dumped text also pins the ascending key order and the absence of "created_ts".
  EXPECT_EQ(first.dump(),
            R"({"application":"m.call","call_id":"","device_id":"DEV","expires":14400000,)"
            R"("foci_preferred":[{"livekit_alias":"!r:x","livekit_service_url":"https://s",)"
            R"("type":"livekit"}],"focus_active":{"focus_selection":"multi_sfu","type":"livekit"},)"
            R"("m.call.intent":"audio","membershipID":"@a:x:DEV","scope":"m.room"})");
  // 28'800'000 is two lifetimes of four hours, counted from the creation time that goes with it.
  EXPECT_EQ(build_membership_content(facts, 28'800'000, 7)["created_ts"], 7);
}

TEST(RandomUuid, IsAVersion4Uuid) {
  const auto uuid = random_uuid();
  ASSERT_TRUE(uuid);
  ASSERT_EQ(uuid->size(), 36u);
  // Index 14 is the first digit of the third group (8 + 1 + 4 + 1) and holds the version; index 19
  // starts the fourth group and holds the variant.
  EXPECT_EQ((*uuid)[14], '4');
  EXPECT_NE(std::string("89ab").find((*uuid)[19]), std::string::npos);
  EXPECT_NE(*uuid, *random_uuid());
}

TEST(RenewalDeadline, ComesHourlyFiveSecondsEarly) {
  CallSessionState state;
  state.created = 1'000'000;
  state.send_count = 1;
  // One hour less five seconds is 3'600'000 - 5'000 = 3'595'000 ms; the second send doubles the
  // hour but not the five seconds, giving 7'195'000.
  EXPECT_EQ(renewal_deadline(state), 1'000'000 + 3'595'000u);
  state.send_count = 2;
  EXPECT_EQ(renewal_deadline(state), 1'000'000 + 7'195'000u);
  state.created = 0;
  state.send_count = 0;
  // With both fields zero, taking off five seconds would wrap below zero; the expected deadline is
  // 0.
  EXPECT_EQ(renewal_deadline(state), 0u);
}

TEST(JwtClaims, ReadsThePayloadOrNothing) {
  // {"sub":"@a:x:D","video":{"room":"!r"}} as unpadded base64url.
  const std::string payload = "eyJzdWIiOiJAYTp4OkQiLCJ2aWRlbyI6eyJyb29tIjoiIXIifX0";
  const auto claims = jwt_claims("h." + payload + ".sig");
  ASSERT_TRUE(claims);
  EXPECT_EQ((*claims)["sub"], "@a:x:D");
  // Neither a third part nor unpadded text is required: this token ends after its padded payload.
  EXPECT_EQ(jwt_claims("h." + payload + "==")->value("sub", ""), "@a:x:D");
  EXPECT_FALSE(jwt_claims("no dots"));
  // This payload is not base64url, while the next one decodes but is not JSON; both give none.
  EXPECT_FALSE(jwt_claims("h.!!!.s"));
  EXPECT_FALSE(jwt_claims("h.bm90IGpzb24.s"));  // "not json"
}

TEST(CallServiceAllowed, OnlyHttpsWithoutUserInfoOrLoopbackUnderTheSetting) {
  EXPECT_TRUE(call_service_allowed("https://sfu.example.org/jwt", false));
  EXPECT_FALSE(call_service_allowed("https://u:p@sfu.example.org", false));
  EXPECT_FALSE(call_service_allowed("http://sfu.example.org", true));
  EXPECT_FALSE(call_service_allowed("http://127.0.0.1:8080", false));
  EXPECT_TRUE(call_service_allowed("http://127.0.0.1:8080", true));
  EXPECT_FALSE(call_service_allowed("", false));
}

}  // namespace
}  // namespace halvorsine::calls
