#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/records/call_member.hpp"
#include "core/records/json_value.hpp"
#include "core/rpc/core_error.hpp"
#include "sdk/client/client.hpp"
#include "sdk/expected.hpp"

namespace halvorsine::calls {

// The state event a device publishes to take part in a room's call ({} when it left).
inline constexpr std::string_view kCallMemberType = "org.matrix.msc3401.call.member";
// How long a membership lives after its creation unless it says otherwise (4 hours).
inline constexpr std::uint64_t kMembershipExpiryMs = 14'400'000;
// The delay of the empty membership the server sends for us when we stop restarting it.
inline constexpr std::uint64_t kLeaveTimeoutMs = 18'000;

// What the own device's membership content is made of, fixed when the call is joined.
struct MembershipFacts {
  std::string room_id;
  std::string device_id;
  std::string identity;     // user id, ":", device id
  std::string intent;       // "audio" or "video"
  std::string service_url;  // normalized
};

// The own device's membership content; `created_ts` only on renewals. The keys come out in
// ascending order, as JSON objects keep them.
records::JsonValue build_membership_content(const MembershipFacts& facts, std::uint64_t expires,
                                            std::optional<std::uint64_t> created_ts);

// A live membership of the room's single call, read from its state event (`sender`,
// `event_id`, `origin_server_ts`, `content`); none for anything else, a left or expired one
// included. Display name and avatar stay empty.
std::optional<records::CallMember> parse_call_member(const records::JsonValue& event,
                                                     std::string_view own_user_id,
                                                     std::string_view own_device_id,
                                                     std::uint64_t now_ms);

// A service URL without surrounding white space and without trailing "/".
std::string normalize_service_url(std::string_view text);

// The signed-in user id and the device id, each empty when the client has none.
struct OwnIds {
  std::string user_id;
  std::string device_id;
};
OwnIds own_user_and_device_ids(const sdk::client::Client& client);

// "_" user "_" device "_m.call".
std::string own_state_key(const OwnIds& ids);

// A random version-4 UUID in its 36-character text form.
Expected<std::string, rpc::CoreError> random_uuid();

// Milliseconds since the Unix epoch.
std::uint64_t unix_now_ms();

}  // namespace halvorsine::calls
