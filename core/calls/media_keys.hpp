#pragma once

#include <array>
#include <boost/asio/awaitable.hpp>
#include <compare>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "core/calls/call_members.hpp"
#include "core/records/call_event.hpp"
#include "core/rpc/core_error.hpp"
#include "sdk/crypto/encrypted_to_device.hpp"
#include "sdk/expected.hpp"

namespace halvorsine::calls {

class CallSession;

// The to-device type every participant of a call exchanges its media key with.
inline constexpr std::string_view kMediaKeyType = "io.element.call.encryption_keys";

// One participant device, as the media key remembers whom it went to. A device that left and
// joined again has a new join time and so counts as another participant.
struct KeyParticipant {
  std::string user_id;
  std::string device_id;
  std::uint64_t joined_at = 0;
  friend auto operator<=>(const KeyParticipant&, const KeyParticipant&) = default;
};

// The own media key of a call and whom it was really sent to. Never logged.
struct MediaKeyState {
  std::array<unsigned char, 16> key{};
  std::uint8_t index = 0;  // wraps from 255 to 0
  std::uint64_t created = 0;
  std::set<KeyParticipant> sent_to;
};

// What one round of the key exchange does: the key it uses (a new one, or the current one for
// newcomers) and the participants it goes to.
struct MediaKeyPlan {
  MediaKeyState key;  // `sent_to` as before the round
  std::vector<KeyParticipant> recipients;
  bool fresh = false;  // a first key or a rotation
};

// The participants the own key is for: every member but the own device, in list order.
std::vector<KeyParticipant> key_participants(const CallMembers& members);

// Decides the round: a first key, a rotation (someone it was sent to is gone, or newcomers
// arrive more than ten seconds after the key was made), the current key for newcomers only, or
// nothing (none). Fails only when the random source does.
Expected<std::optional<MediaKeyPlan>, rpc::CoreError> plan_media_key(
    const std::optional<MediaKeyState>& current, const std::vector<KeyParticipant>& others,
    std::uint64_t now);

// The key state after the round's messages reached `reached`: after a fresh key only those;
// otherwise those added to whom the key had reached before. A participant left out stays a
// newcomer, so the next round tries again.
MediaKeyState record_media_key(const MediaKeyPlan& plan,
                               const std::vector<KeyParticipant>& reached);

// The media-key message's content (keys in ascending order); it carries the key itself.
std::string media_key_content(const MediaKeyState& key, std::string_view room_id,
                              std::string_view own_user_id, std::string_view own_device_id,
                              std::uint64_t now);

// The own key event for the page, and whether it waits a second (others received the key and
// need a moment to take it) before the page switches to it.
struct OwnKeyEvent {
  records::CallEvent::Key event;
  bool hold = false;
};

// One round of the key exchange after the member list changed (encrypted rooms only): sends
// the own key, Olm-encrypted, to the devices that need it, and stores whom it reached. Answers
// the own key event after a first key or a rotation. A failed send leaves the stored state as
// it was, so the next round decides again.
boost::asio::awaitable<Expected<std::optional<OwnKeyEvent>, rpc::CoreError>> send_media_keys(
    const CallSession& session, const CallMembers& members);

// A received to-device event as a media key of the call in `room_id`: the `key` event for the
// page, or none when it is of another type, for another room, or its claimed device is not the
// device Olm authenticated, or it lacks an index or a key.
std::optional<records::CallEvent::Key> read_media_key(const sdk::crypto::DecryptedToDevice& event,
                                                      std::string_view room_id);

}  // namespace halvorsine::calls
