#include "core/calls/media_keys.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

namespace halvorsine::calls {
namespace {

using nlohmann::json;

const KeyParticipant kB{"@b:example.org", "BDEV", 1000};
const KeyParticipant kC{"@c:example.org", "CDEV", 2000};

MediaKeyPlan planned(const std::optional<MediaKeyState>& current,
                     const std::vector<KeyParticipant>& others, std::uint64_t now) {
  auto plan = plan_media_key(current, others, now);
  EXPECT_TRUE(plan.has_value());
  EXPECT_TRUE(plan.has_value() && plan->has_value());
  return plan && *plan ? **plan : MediaKeyPlan{};
}

TEST(MediaKeys, AFirstKeyGoesToEveryoneAndNewcomersGetItWithinTenSecondsElseANewOne) {
  const auto first = planned(std::nullopt, {kB}, 100'000);
  EXPECT_TRUE(first.fresh);
  EXPECT_EQ(first.key.index, 0);
  EXPECT_EQ(first.recipients, std::vector<KeyParticipant>{kB});
  const auto stored = record_media_key(first, {kB});

  // The same participants, in any order: nothing to do.
  EXPECT_FALSE(*plan_media_key(stored, {kB}, 100'500));

  // A newcomer 5 s later: the same key and index, to the newcomer only.
  const auto soon = planned(stored, {kC, kB}, 105'000);
  EXPECT_FALSE(soon.fresh);
  EXPECT_EQ(soon.key.key, stored.key);
  EXPECT_EQ(soon.recipients, std::vector<KeyParticipant>{kC});

  // A newcomer 20 s later: a new key with the next index, to everyone.
  const auto late = planned(stored, {kB, kC}, 120'000);
  EXPECT_TRUE(late.fresh);
  EXPECT_EQ(late.key.index, 1);
  EXPECT_NE(late.key.key, stored.key);
  EXPECT_EQ(late.recipients, (std::vector<KeyParticipant>{kB, kC}));

  // A participant who leaves, or comes back with a new join time, makes a new key at once.
  const auto both = record_media_key(soon, {kC});
  EXPECT_TRUE(planned(both, {kB}, 101'000).fresh);
  const KeyParticipant rejoined{kB.user_id, kB.device_id, 9000};
  EXPECT_TRUE(planned(both, {rejoined, kC}, 101'000).fresh);
}

// A key is held as sent only by the devices it reached: a device left out (its keys not on the
// server yet) is a newcomer at the next change and gets the key then.
TEST(MediaKeys, ADeviceTheKeyDidNotReachGetsItAtTheNextChange) {
  const auto first = planned(std::nullopt, {kB, kC}, 100'000);
  const auto stored = record_media_key(first, {kB});
  EXPECT_EQ(stored.sent_to, std::set<KeyParticipant>{kB});
  const KeyParticipant d{"@d:example.org", "DDEV", 3000};
  const auto next = planned(stored, {kB, kC, d}, 102'000);
  EXPECT_FALSE(next.fresh);
  EXPECT_EQ(next.recipients, (std::vector<KeyParticipant>{kC, d}));
  // Nor does a device that never had the key make a new one when it leaves.
  EXPECT_FALSE(*plan_media_key(record_media_key(next, {kC, d}), {kB, kC, d}, 103'000));
}

TEST(MediaKeys, TheIndexWrapsAfter255) {
  std::optional<MediaKeyState> key;
  std::uint64_t now = 0;
  for (int round = 0; round < 257; ++round) {
    now += 20'000;
    // Alternating participants: every round someone left, so every round rotates.
    key = record_media_key(planned(key, {round % 2 ? kB : kC}, now), {round % 2 ? kB : kC});
  }
  EXPECT_EQ(key->index, 0);
}

TEST(MediaKeys, TheMessageCarriesTheKeyAndTheSendersClaimedDevice) {
  MediaKeyState key;
  key.index = 3;
  key.key.fill(0xAB);
  const auto content = json::parse(media_key_content(key, "!r:x", "@a:x", "ADEV", 42));
  EXPECT_EQ(content, json::parse(R"({"keys": {"index": 3, "key": "q6urq6urq6urq6urq6urqw=="},
      "member": {"claimed_device_id": "ADEV", "id": "@a:x:ADEV"}, "room_id": "!r:x",
      "session": {"application": "m.call", "call_id": "", "scope": "m.room"}, "sent_ts": 42})"));
}

TEST(MediaKeys, AReceivedKeyCountsOnlyForThisRoomFromTheDeviceOlmAuthenticated) {
  const json good = json::parse(R"({"keys": {"index": 7, "key": "abc="}, "room_id": "!r:x",
      "member": {"claimed_device_id": "BDEV", "id": "@b:x:BDEV"}})");
  const auto received = [&](const json& content, std::string type = std::string(kMediaKeyType)) {
    return read_media_key({"@b:x", "BDEV", std::move(type), content.dump()}, "!r:x");
  };
  const auto key = received(good);
  ASSERT_TRUE(key);
  EXPECT_EQ(key->identity, "@b:x:BDEV");
  EXPECT_EQ(key->index, 7u);
  EXPECT_EQ(key->key, "abc=");

  EXPECT_FALSE(received(good, "org.example.other"));
  struct Case {
    const char* what;
    const char* pointer;
    json value;
  };
  const Case faults[] = {{"another room", "/room_id", "!other:x"},
                         {"another claimed device", "/member/claimed_device_id", "CDEV"},
                         {"no claimed device", "/member/claimed_device_id", nullptr},
                         {"a negative index", "/keys/index", -1},
                         {"an index beyond 32 bits", "/keys/index", 4294967296ull},
                         {"a text index", "/keys/index", "7"},
                         {"no key", "/keys/key", nullptr}};
  for (const auto& fault : faults) {
    SCOPED_TRACE(fault.what);
    auto content = good;
    content[json::json_pointer(fault.pointer)] = fault.value;
    EXPECT_FALSE(received(content));
  }
}

}  // namespace
}  // namespace halvorsine::calls
