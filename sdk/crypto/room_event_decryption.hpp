#pragma once

#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "sdk/crypto/crypto_bridge.hpp"
#include "sdk/error.hpp"
#include "sdk/expected.hpp"
#include "sdk/rooms/store_changes.hpp"

namespace halvorsine::sdk::rooms {
class RoomStore;
}

namespace halvorsine::sdk::crypto {

// How far back the cached timeline is searched for events waiting for a key that arrived.
inline constexpr std::size_t kWaitingWindow = 500;

// Room key sessions whose key is missing (the key backup may hold them).
using MissingSessions = std::set<std::string>;

// What decrypting one `m.room.encrypted` event gave.
struct EventDecryption {
  // The JSON that takes the event's place (the decrypted event, or the encrypted one with the
  // cause noted); none when nothing changes (the same cause was noted before).
  std::optional<std::string> replacement;
  // The event's session, when its room key is missing.
  std::optional<std::string> missing_session;
};

// Decrypts one `m.room.encrypted` event of the room. Blocking.
Expected<EventDecryption, Error> decrypt_cached_event(const CryptoBridge& machine,
                                                      std::string_view room_id,
                                                      std::string_view event_json,
                                                      SenderTrust trust);

// Decrypts the encrypted events that one sync appended to the room's cached timeline and
// writes them back; answers the sessions whose keys are missing. Blocking.
Expected<MissingSessions, Error> decrypt_new_events(const CryptoBridge& machine,
                                                    rooms::RoomStore& store,
                                                    const std::string& room_id,
                                                    const rooms::TimelineAppend& append,
                                                    SenderTrust trust);

// Decrypts again the room's recent cached events that wait for one of `sessions` (room key
// session ids that just arrived), and writes back those that now decrypt. Blocking.
Expected<MissingSessions, Error> decrypt_waiting_events(const CryptoBridge& machine,
                                                        rooms::RoomStore& store,
                                                        const std::string& room_id,
                                                        const std::set<std::string>& sessions,
                                                        SenderTrust trust);

// Decrypts the encrypted events among `events` (event JSON texts loaded from the server, not
// cached), each in its place; answers the sessions whose keys are missing. Blocking.
MissingSessions decrypt_loaded_events(const CryptoBridge& machine, std::string_view room_id,
                                      std::vector<std::string>& events, SenderTrust trust);

}  // namespace halvorsine::sdk::crypto
