/*
 * Makes the own media key of a call, decides which participants get it, sends it to their devices
 * and reads the keys that others send. A round runs in send_media_keys: the member list becomes
 * participants, plan_media_key compares them with the stored key state, the message goes out, and
 * record_media_key yields the state the next round starts from. Planning and recording work on
 * plain values and a given time, without the session. read_media_key is the receiving side and
 * keeps no state.
 */
#include "core/calls/media_keys.hpp"

#include <sodium.h>

#include <algorithm>
#include <limits>
#include <nlohmann/json.hpp>

#include "core/calls/call_session.hpp"
#include "core/calls/calls_log.hpp"
#include "core/calls/membership_requests.hpp"
#include "core/rpc/error_conversion.hpp"
#include "sdk/crypto/encryption.hpp"
#include "sdk/ids/user_id.hpp"

namespace halvorsine::calls {
namespace {

using nlohmann::json;

// Newcomers within this time after the key was made get the current key; later ones a new one.
constexpr std::uint64_t kKeyReuseWindowMs = 9'999;

// The encoded length counts the terminating zero: 16 bytes become 24 characters plus that zero, so
// the buffer converts straight to a string.
std::string base64_of(const std::array<unsigned char, 16>& key) {
  char text[sodium_base64_ENCODED_LEN(16, sodium_base64_VARIANT_ORIGINAL)];
  sodium_bin2base64(text, sizeof text, key.data(), key.size(), sodium_base64_VARIANT_ORIGINAL);
  return text;
}

Expected<MediaKeyState, rpc::CoreError> new_key(std::uint8_t index, std::uint64_t now) {
  // Calling sodium_init for every key is fine: it returns 1 once the library is ready, and only a
  // negative result means failure.
  if (sodium_init() < 0)
    return unexpected(rpc::CoreError::sdk("the random source cannot be used"));
  MediaKeyState key;
  randombytes_buf(key.key.data(), key.key.size());
  key.index = index;
  key.created = now;
  return key;
}

bool contains(const std::vector<KeyParticipant>& list, const KeyParticipant& participant) {
  return std::find(list.begin(), list.end(), participant) != list.end();
}

// The result points into `value`, which must outlive it. A missing path and a value that is not a
// string both give null; contains is asked first because at throws for a missing path.
const json* string_at(const json& value, const char* pointer) {
  const auto path = json::json_pointer(pointer);
  if (!value.contains(path))
    return nullptr;
  const auto& found = value.at(path);
  return found.is_string() ? &found : nullptr;
}

}  // namespace

std::vector<KeyParticipant> key_participants(const CallMembers& members) {
  std::vector<KeyParticipant> others;
  for (const auto& member : members)
    if (!member.is_own_device)
      others.push_back({member.user_id, member.device_id, member.joined_at});
  return others;
}

Expected<std::optional<MediaKeyPlan>, rpc::CoreError> plan_media_key(
    const std::optional<MediaKeyState>& current, const std::vector<KeyParticipant>& others,
    std::uint64_t now) {
  const auto fresh =
      [&](std::uint8_t index) -> Expected<std::optional<MediaKeyPlan>, rpc::CoreError> {
    auto key = new_key(index, now);
    if (!key)
      return unexpected(std::move(key.error()));
    return std::optional<MediaKeyPlan>(MediaKeyPlan{std::move(*key), others, true});
  };
  // This holds for an empty `others` too: a device alone in the call still gets a key, with no
  // recipients.
  if (!current)
    return fresh(0);
  // The cast brings the sum back to 8 bits: 255 + 1 = 256 becomes 0.
  const auto next_index = static_cast<std::uint8_t>(current->index + 1);
  // Departures are checked before newcomers, so a key that a departed device holds is replaced
  // even inside the reuse window. A rejoin counts as a departure: an entry joined at 1000 is not
  // found when the list now says 9000.
  for (const auto& reached : current->sent_to)
    if (!contains(others, reached))
      return fresh(next_index);
  std::vector<KeyParticipant> newcomers;
  for (const auto& participant : others)
    if (!current->sent_to.contains(participant))
      newcomers.push_back(participant);
  if (newcomers.empty())
    return std::optional<MediaKeyPlan>();
  // The min makes the age 0 when the clock reads earlier than the creation time; the unsigned
  // difference would otherwise wrap to a huge age and force a rotation. For a key made at 100000,
  // a newcomer at 109999 still gets it, and one at 110000 causes a new key.
  if (now - std::min(now, current->created) <= kKeyReuseWindowMs)
    return std::optional<MediaKeyPlan>(MediaKeyPlan{*current, std::move(newcomers), false});
  return fresh(next_index);
}

MediaKeyState record_media_key(const MediaKeyPlan& plan,
                               const std::vector<KeyParticipant>& reached) {
  MediaKeyState stored = plan.key;
  if (plan.fresh)
    stored.sent_to.clear();
  stored.sent_to.insert(reached.begin(), reached.end());
  return stored;
}

std::string media_key_content(const MediaKeyState& key, std::string_view room_id,
                              std::string_view own_user_id, std::string_view own_device_id,
                              std::uint64_t now) {
  const std::string identity = std::string(own_user_id) + ":" + std::string(own_device_id);
  const json content = {
      {"keys", {{"index", key.index}, {"key", base64_of(key.key)}}},
      {"member", {{"claimed_device_id", own_device_id}, {"id", identity}}},
      {"room_id", room_id},
      {"session", {{"application", "m.call"}, {"call_id", ""}, {"scope", "m.room"}}},
      {"sent_ts", now}};
  return content.dump();
}

boost::asio::awaitable<Expected<std::optional<OwnKeyEvent>, rpc::CoreError>> send_media_keys(
    const CallSession& session, const CallMembers& members) {
  using Answer = Expected<std::optional<OwnKeyEvent>, rpc::CoreError>;
  const auto& facts = session.facts();
  const auto others = key_participants(members);
  // Takes a copy, so the plan does not depend on the session's state while the requests below are
  // awaited.
  const auto current = session.with_state([](CallSessionState& state) { return state.media_key; });
  const auto now = call_clock_now();
  auto plan = plan_media_key(current, others, now);
  if (!plan)
    co_return Answer(unexpected(std::move(plan.error())));
  if (!*plan)
    co_return Answer(std::optional<OwnKeyEvent>());
  std::vector<KeyParticipant> reached;
  // Recipients whose user id is not valid cannot be addressed; they are left out.
  std::vector<sdk::crypto::DeviceAddress> devices;
  for (const auto& recipient : (*plan)->recipients)
    if (sdk::ids::parse_user_id(recipient.user_id))
      devices.push_back({recipient.user_id, recipient.device_id});
  // With nobody to address, no client is needed: a first key is still stored and answered, with
  // `hold` false.
  if (!devices.empty()) {
    if (!session.client())
      co_return Answer(unexpected(rpc::CoreError::not_signed_in()));
    auto encryption = co_await session.client()->encryption();
    if (!encryption)
      co_return Answer(unexpected(rpc::core_error_from_sdk(encryption.error())));
    auto content =
        media_key_content((*plan)->key, facts.room_id, facts.user_id, facts.device_id, now);
    auto sent = co_await (*encryption)
                    ->send_to_devices(std::string(kMediaKeyType), std::move(content), devices);
    if (!sent)
      co_return Answer(unexpected(rpc::core_error_from_sdk(sent.error())));
    // The answer names devices without join times, so it is matched back to the recipients, whose
    // `joined_at` the stored set needs to recognise a rejoin.
    for (const auto& recipient : (*plan)->recipients)
      if (std::find(sent->begin(), sent->end(),
                    sdk::crypto::DeviceAddress{recipient.user_id, recipient.device_id}) !=
          sent->end())
        reached.push_back(recipient);
    calls_log().info("media key {} sent to {} of {} devices", (*plan)->key.index, reached.size(),
                     (*plan)->recipients.size());
  }
  auto stored = record_media_key(**plan, reached);
  const bool hold = !stored.sent_to.empty();
  // The text and index are taken before `stored` is moved into the session state below.
  const std::string key_text = base64_of(stored.key);
  const auto index = stored.index;
  const bool fresh = (*plan)->fresh;
  session.with_state([&](CallSessionState& state) { state.media_key = std::move(stored); });
  if (!fresh)
    co_return Answer(std::optional<OwnKeyEvent>());
  co_return Answer(OwnKeyEvent{{facts.identity, index, key_text}, hold});
}

std::optional<records::CallEvent::Key> read_media_key(const sdk::crypto::DecryptedToDevice& event,
                                                      std::string_view room_id) {
  if (event.type != kMediaKeyType)
    return std::nullopt;
  // With exceptions turned off, malformed JSON gives a discarded value, which the object check
  // turns away.
  const auto content = json::parse(event.content_json, nullptr, false);
  if (!content.is_object())
    return std::nullopt;
  const auto* room = string_at(content, "/room_id");
  const auto* claimed = string_at(content, "/member/claimed_device_id");
  const auto* key = string_at(content, "/keys/key");
  if (!room || *room != room_id || !claimed || *claimed != event.sender_device || !key)
    return std::nullopt;
  const auto index_path = json::json_pointer("/keys/index");
  if (!content.contains(index_path) || !content.at(index_path).is_number_unsigned())
    return std::nullopt;
  const auto index = content.at(index_path).get<std::uint64_t>();
  // Checked before the narrowing cast: 4294967295 passes, while 4294967296 would otherwise become
  // index 0.
  if (index > std::numeric_limits<std::uint32_t>::max())
    return std::nullopt;
  // The identity is built from the event's sender and device, not from the `id` in the content,
  // which the sender could fill in freely.
  return records::CallEvent::Key{event.sender + ":" + event.sender_device,
                                 static_cast<std::uint32_t>(index), key->get<std::string>()};
}

}  // namespace halvorsine::calls
