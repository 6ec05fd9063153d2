#pragma once

#include <set>
#include <string>
#include <string_view>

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

// The result of decrypting one cached `m.room.encrypted` event: the JSON that takes its place
// (the decrypted event, or the encrypted one with the cause noted), or none when nothing
// changes (the same cause was noted before). Blocking.
Expected<std::optional<std::string>, Error> decrypt_cached_event(const CryptoBridge& machine,
                                                                 std::string_view room_id,
                                                                 std::string_view event_json,
                                                                 SenderTrust trust);

// Decrypts the encrypted events that one sync appended to the room's cached timeline and
// writes them back. Blocking.
Expected<Unit, Error> decrypt_new_events(const CryptoBridge& machine, rooms::RoomStore& store,
                                         const std::string& room_id,
                                         const rooms::TimelineAppend& append, SenderTrust trust);

// Decrypts again the room's recent cached events that wait for one of `sessions` (room key
// session ids that just arrived), and writes back those that now decrypt. Blocking.
Expected<Unit, Error> decrypt_waiting_events(const CryptoBridge& machine, rooms::RoomStore& store,
                                             const std::string& room_id,
                                             const std::set<std::string>& sessions,
                                             SenderTrust trust);

}  // namespace halvorsine::sdk::crypto
