#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "sdk/crypto/crypto_bridge.hpp"
#include "sdk/rooms/store_changes.hpp"

namespace halvorsine::sdk::rooms {
class RoomStore;
}

namespace halvorsine::sdk::crypto {

// One verification request as the machine names it: the other party and the flow id (the
// transaction id of a to-device request, the event id of an in-room one).
struct VerificationRequestId {
  std::string user_id;
  std::string flow_id;
  friend bool operator==(const VerificationRequestId&, const VerificationRequestId&) = default;
};

// The verification requests that arrived in one turn, numbered so that a subscriber can tell
// the batch current when it subscribed (already past) from the new ones.
struct IncomingVerifications {
  std::uint64_t sequence = 0;
  std::vector<VerificationRequestId> requests;
};

// Reads {"user_id", "flow_id"} items of a JSON array text or value member; skips malformed ones.
std::vector<VerificationRequestId> verification_request_ids(std::string_view items_json);

// What handing a room's verification events to the machine gave: the incoming requests, and
// the request events whose sender's device the machine did not know yet (to be handed over
// again once the sender's keys were queried).
struct RoomVerificationFeed {
  std::vector<VerificationRequestId> incoming;
  std::vector<std::pair<std::string, std::string>> waiting;  // room id, event JSON
  std::vector<std::string> senders_to_query;
};

// Hands the verification events among the events one sync appended to the room's cached
// timeline (already decrypted where they could be) to the machine. An event the machine cannot
// take is logged and skipped. Blocking.
void feed_room_verification_events(const CryptoBridge& machine, rooms::RoomStore& store,
                                   const std::string& room_id, const rooms::TimelineAppend& append,
                                   RoomVerificationFeed& feed);

// Hands one verification event of a room to the machine. Blocking.
void feed_room_verification_event(const CryptoBridge& machine, const std::string& room_id,
                                  const std::string& event_json, RoomVerificationFeed& feed);

}  // namespace halvorsine::sdk::crypto
