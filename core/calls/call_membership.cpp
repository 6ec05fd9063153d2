/*
 * Translates between membership state events and call member records. One side builds the content
 * that the own device publishes; the other reads an event and answers a record when it belongs to
 * the room's single call and has not run out. The JSON readers treat a value of the wrong type
 * like a missing one, so odd content leads to a fallback or to no record instead of an exception.
 * The rest supplies the own ids, the state key, random UUIDs and the clock whose milliseconds the
 * parser takes as `now_ms`.
 */
#include "core/calls/call_membership.hpp"

#include <sodium.h>

#include <array>
#include <chrono>
#include <nlohmann/json.hpp>

#include "core/timeline/json_readers.hpp"
#include "sdk/api/transaction_id.hpp"

namespace halvorsine::calls {
namespace {

using records::JsonValue;

// These are the code points with Unicode's White_Space property, so the zero-width space U+200B
// does not count.
bool is_unicode_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
         c == 0x3000;
}

// The code point that begins at `at` and its length in bytes; a broken sequence reads as one
// byte that is no space.
std::pair<char32_t, std::size_t> code_point_at(std::string_view text, std::size_t at) {
  const auto byte = static_cast<unsigned char>(text[at]);
  // The lead byte's high bits give the length: 0xC2 starts two bytes, 0xE3 three. Whatever fits no
  // other pattern, a stray continuation byte included, is taken as four.
  const std::size_t length = byte < 0x80 ? 1 : (byte >> 5) == 6 ? 2 : (byte >> 4) == 14 ? 3 : 4;
  // Keeps the loop below from reading past the end when the text stops in the middle of a
  // sequence.
  if (at + length > text.size())
    return {0xFFFD, 1};
  // The mask keeps the lead byte's payload bits. For E3 80 80 the length is 3 and the mask 0x0F,
  // which leaves 3; two shifts by six bits then give 0x3000.
  char32_t c = length == 1 ? byte : byte & (0x7F >> length);
  for (std::size_t i = 1; i < length; ++i)
    c = (c << 6) | (static_cast<unsigned char>(text[at + i]) & 0x3F);
  return {c, length};
}

// The start of the UTF-8 sequence that ends just before `end`.
std::size_t sequence_start_before(std::string_view text, std::size_t end) {
  // `end` must be at least 1. The loop steps back over at most three continuation bytes, the most
  // a UTF-8 sequence has.
  std::size_t at = end - 1;
  while (at > 0 && end - at < 4 && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80)
    --at;
  return at;
}

// The result points into the caller's text, which must outlive it. Each round checks for emptiness
// first, because the helpers read at least one byte.
std::string_view trim_unicode_space(std::string_view text) {
  while (!text.empty()) {
    const auto [c, length] = code_point_at(text, 0);
    if (!is_unicode_space(c))
      break;
    text.remove_prefix(length);
  }
  while (!text.empty()) {
    const auto start = sequence_start_before(text, text.size());
    if (!is_unicode_space(code_point_at(text, start).first))
      break;
    text.remove_suffix(text.size() - start);
  }
  return text;
}

// The pointer refers into `object` and lives no longer than it. A value that is no object reads
// like one without the key, so lookups can be chained.
const JsonValue* member_of(const JsonValue& object, const char* key) {
  if (!object.is_object())
    return nullptr;
  const auto found = object.find(key);
  return found == object.end() ? nullptr : &*found;
}

std::optional<std::string> string_member(const JsonValue& object, const char* key) {
  const auto* value = member_of(object, key);
  if (!value || !value->is_string())
    return std::nullopt;
  return value->get<std::string>();
}

bool member_equals(const JsonValue& object, const char* key, std::string_view expected) {
  const auto value = string_member(object, key);
  return value && *value == expected;
}

// The service URL of the first LiveKit entry of the preferred foci; later entries are not
// looked at.
std::optional<std::string> preferred_service_url(const JsonValue& content) {
  const auto* foci = member_of(content, "foci_preferred");
  if (!foci || !foci->is_array())
    return std::nullopt;
  for (const auto& focus : *foci) {
    if (!member_equals(focus, "type", "livekit"))
      continue;
    const auto url = string_member(focus, "livekit_service_url");
    // A URL made of nothing but blanks and slashes comes out as an empty string, not as none.
    return url ? std::optional(normalize_service_url(*url)) : std::nullopt;
  }
  return std::nullopt;
}

}  // namespace

JsonValue build_membership_content(const MembershipFacts& facts, std::uint64_t expires,
                                   std::optional<std::uint64_t> created_ts) {
  JsonValue content = {
      {"application", "m.call"},
      {"call_id", ""},
      {"scope", "m.room"},
      {"device_id", facts.device_id},
      {"membershipID", facts.identity},
      {"expires", expires},
      {"m.call.intent", facts.intent},
      {"focus_active", {{"type", "livekit"}, {"focus_selection", "multi_sfu"}}},
      {"foci_preferred", JsonValue::array({{{"type", "livekit"},
                                            {"livekit_service_url", facts.service_url},
                                            {"livekit_alias", facts.room_id}}})},
  };
  // A reader without this field falls back to the event's own time, so a renewal needs it to keep
  // the joining time from moving.
  if (created_ts)
    content["created_ts"] = *created_ts;
  return content;
}

std::optional<records::CallMember> parse_call_member(const JsonValue& event,
                                                     std::string_view own_user_id,
                                                     std::string_view own_device_id,
                                                     std::uint64_t now_ms) {
  const auto* content = member_of(event, "content");
  // A device that left has the content {}, which drops out here.
  if (!content || !member_equals(*content, "application", "m.call") ||
      !member_equals(*content, "scope", "m.room"))
    return std::nullopt;
  // A missing call id, or one that is not a string, counts as the room's single call; a non-empty
  // string names another one.
  if (const auto call_id = string_member(*content, "call_id"); call_id && !call_id->empty())
    return std::nullopt;
  const auto sender = string_member(event, "sender");
  const auto device_id = string_member(*content, "device_id");
  if (!sender || !device_id)
    return std::nullopt;
  // The creation time in the content wins over the time of the event, which is later on a renewal.
  auto created = timeline::json_value_as_u64(member_of(*content, "created_ts"));
  if (!created)
    created = timeline::json_value_as_u64(member_of(event, "origin_server_ts"));
  if (!created)
    return std::nullopt;
  const auto lifetime =
      timeline::json_value_as_u64(member_of(*content, "expires")).value_or(kMembershipExpiryMs);
  // A creation time and lifetime chosen by any member must not wrap round to the past.
  const std::uint64_t ends = *created > UINT64_MAX - lifetime ? UINT64_MAX : *created + lifetime;
  // An end at exactly now is still live: created 10 ms ago with a lifetime of 10 stays, created 11
  // ms ago does not.
  if (ends < now_ms)
    return std::nullopt;
  records::CallMember member;
  member.user_id = *sender;
  member.device_id = *device_id;
  // Composed from the sender and the device; the content's "membershipID" is not read.
  member.identity = *sender + ":" + *device_id;
  member.service_url = preferred_service_url(*content);
  member.intent = string_member(*content, "m.call.intent");
  member.joined_at = *created;
  member.is_own_device = *sender == own_user_id && *device_id == own_device_id;
  member.membership_event_id = string_member(event, "event_id");
  return member;
}

std::string normalize_service_url(std::string_view text) {
  auto trimmed = trim_unicode_space(text);
  while (!trimmed.empty() && trimmed.back() == '/')
    trimmed.remove_suffix(1);
  return std::string(trimmed);
}

OwnIds own_user_and_device_ids(const sdk::client::Client& client) {
  OwnIds ids;
  if (const auto session = client.session()) {
    ids.user_id = session->meta.user_id.as_string();
    ids.device_id = session->meta.device_id;
  }
  return ids;
}

// "@a:x" with "DEV" gives "_@a:x_DEV_m.call".
std::string own_state_key(const OwnIds& ids) {
  return "_" + ids.user_id + "_" + ids.device_id + "_m.call";
}

Expected<std::string, rpc::CoreError> random_uuid() {
  // `sodium_init` answers 1 when it has already run, so a negative value alone means failure and
  // repeated calls are fine.
  if (sodium_init() < 0)
    return unexpected(rpc::CoreError::sdk("the random source cannot be used"));
  std::array<unsigned char, 16> bytes{};
  randombytes_buf(bytes.data(), bytes.size());
  // The high four bits become the version, so 0xA7 turns into 0x47. In byte 8 the top two bits
  // become 10, so 0xFF turns into 0xBF and that digit is 8, 9, a or b.
  bytes[6] = static_cast<unsigned char>((bytes[6] & 0x0F) | 0x40);
  bytes[8] = static_cast<unsigned char>((bytes[8] & 0x3F) | 0x80);
  const auto hex = sdk::api::hex_of(bytes.data(), bytes.size());
  return hex.substr(0, 8) + "-" + hex.substr(8, 4) + "-" + hex.substr(12, 4) + "-" +
         hex.substr(16, 4) + "-" + hex.substr(20);
}

// Wall-clock time, not a steady clock, because it is compared with creation times written by other
// devices and by the server.
std::uint64_t unix_now_ms() {
  return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                        std::chrono::system_clock::now().time_since_epoch())
                                        .count());
}

}  // namespace halvorsine::calls
