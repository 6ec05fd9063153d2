#pragma once

#include <boost/asio/awaitable.hpp>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>

#include "core/client/client_state.hpp"
#include "core/records/incoming_call.hpp"
#include "core/records/json_value.hpp"
#include "core/rpc/core_error.hpp"
#include "core/rpc/listener.hpp"
#include "sdk/expected.hpp"

namespace halvorsine::calls {

inline constexpr std::string_view kDeclineType = "org.matrix.msc4310.rtc.decline";

// Calls addressed to the user, as they arrive through sync from now on: ring notifications of
// callers who are in the room's call (a "ring" only in a direct chat), and fresh memberships of
// a caller in a direct chat. Each event is reported once.
boost::asio::awaitable<void> incoming_calls_stream(std::weak_ptr<client::ClientState> state,
                                                   rpc::Listener listener);

// Declines the ring notification `event_id` in the room.
boost::asio::awaitable<Expected<Unit, rpc::CoreError>> decline_call(
    std::shared_ptr<sdk::client::Client> client, std::string room_id, std::string event_id);

// The user who declined the ring `ring_event_id` with `event`, when it is such a decline by
// someone other than `own_user_id`.
std::optional<std::string> decliner_of(const records::JsonValue& event,
                                       const std::optional<std::string>& ring_event_id,
                                       const std::string& own_user_id);

// The event ids reported so far, the newest 64.
class EmittedIds {
 public:
  bool contains(const std::string& id) const;
  void add(std::string id);

 private:
  std::deque<std::string> ids_;
};

// What a notification or membership event says about an incoming call, before the caller's
// membership is checked; none for anything else. `direct` tells whether the room is a direct
// chat.
std::optional<records::IncomingCall> incoming_call_of_event(const records::JsonValue& event,
                                                            const std::string& own_user_id,
                                                            const std::string& own_device_id,
                                                            bool direct, std::uint64_t now);

}  // namespace halvorsine::calls
