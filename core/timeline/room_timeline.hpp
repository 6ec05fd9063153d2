#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "core/records/timeline_kind.hpp"
#include "core/rpc/rpc_object.hpp"

namespace halvorsine::client {
struct ClientState;
}

namespace halvorsine::sdk::timeline {
class Timeline;
}

namespace halvorsine::timeline {

// One live timeline of one room, as the page holds it by handle: the account it belongs to,
// the room, its focus and the Matrix layer's timeline that keeps its items current. Nothing of
// it changes after it was built; the timeline behind it guards its own state, so every method
// and watch may use it at the same time. It has no properties.
class RoomTimeline : public rpc::RpcObject {
 public:
  static constexpr std::string_view kRpcClass = "RoomTimeline";

  // An object with no room behind it, for tests of the RPC runtime.
  RoomTimeline() = default;
  RoomTimeline(std::shared_ptr<client::ClientState> state, std::string room_id,
               records::TimelineKind focus, std::shared_ptr<sdk::timeline::Timeline> timeline,
               std::optional<std::string> own_user_id);

  std::string_view rpc_class() const override { return kRpcClass; }

  // The account's state; none for an object without a room.
  const std::shared_ptr<client::ClientState>& state() const { return state_; }
  const std::string& room_id() const { return room_id_; }
  // Which timeline of the room this is (main, a thread, the pinned events, one event).
  const records::TimelineKind& focus() const { return focus_; }
  // The thread's root event id, for a thread focus only.
  std::optional<std::string> thread_root() const;
  // The signed-in user when the timeline was built; decides which reactions and votes are
  // one's own.
  const std::optional<std::string>& own_user_id() const { return own_user_id_; }
  // The Matrix layer's timeline; none for an object without a room.
  const std::shared_ptr<sdk::timeline::Timeline>& items() const { return timeline_; }

 private:
  std::shared_ptr<client::ClientState> state_;
  std::string room_id_;
  records::TimelineKind focus_{records::TimelineKind::Main{}};
  std::shared_ptr<sdk::timeline::Timeline> timeline_;
  std::optional<std::string> own_user_id_;
};

}  // namespace halvorsine::timeline
