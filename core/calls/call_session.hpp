#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "core/calls/media_keys.hpp"
#include "core/calls/request_failure.hpp"
#include "core/rpc/rpc_object.hpp"
#include "sdk/client/client.hpp"

namespace halvorsine::calls {

// The membership step that the session's upkeep runs next, when one is pending.
enum class MembershipStep { none, cancelling_old_leave, scheduling_leave, sending_membership };

// The label of a step in error texts.
std::string step_label(MembershipStep step);

// The changing part of a joined call, shared by the join, the session's methods and its task.
// Times are milliseconds since the Unix epoch on the call clock.
struct CallSessionState {
  std::optional<std::uint64_t> pending_ring;     // a direct-chat ring not answered yet
  std::optional<std::uint64_t> own_joined_time;  // the own membership's joinedAt, as last read
  std::optional<std::uint64_t> restart_time;     // when the delayed leave is restarted next
  std::optional<std::uint64_t> renewal_time;     // when the membership is renewed next
  std::optional<std::string> delay_id;           // the scheduled delayed leave
  std::optional<std::string> ring_event_id;
  std::optional<std::string> own_membership_event_id;
  std::optional<std::string> hand_raise_event_id;
  MembershipStep pending_step = MembershipStep::none;
  std::uint64_t step_due = 0;
  std::uint64_t leave_deadline = 0;  // when the server fires the delayed leave unless restarted
  std::uint64_t created = 0;         // when the membership was last sent afresh
  std::uint64_t send_count = 0;      // 1 after a fresh send, +1 per renewal
  RetryBudget restart_budget;
  RetryBudget renewal_budget;
  RetryBudget step_budget;
  std::optional<MediaKeyState> media_key;  // the own media key, once the first one was made
  bool delayed_leave_unsupported = false;
  bool ended = false;  // left or failed: no more membership work
  bool rang = false;
  bool own_membership_seen = false;
};

// What a call session is fixed with when it is joined.
struct CallFacts {
  std::string room_id;
  std::string service_url;  // normalized
  std::string identity;     // user id ":" device id
  std::string user_id;
  std::string device_id;
  std::string state_key;      // "_" user "_" device "_m.call"
  std::string membership_id;  // a fresh UUID, for the media-server token requests
  std::string intent;         // "audio" or "video"
};

// One joined group call, as the page holds it by handle.
class CallSession : public rpc::RpcObject {
 public:
  static constexpr std::string_view kRpcClass = "CallSession";

  CallSession(std::shared_ptr<sdk::client::Client> client, CallFacts facts);
  // A session with no account behind it, holding only what its props show.
  CallSession(std::string room_id, std::string service_url, std::string identity);

  std::string_view rpc_class() const override { return kRpcClass; }
  // {"identity": …, "rang": …, "roomId": …, "serviceUrl": …}; `rang` as it is at the moment
  // the object is written.
  records::JsonValue props() const override;

  const std::string& room_id() const { return facts_.room_id; }
  const std::string& service_url() const { return facts_.service_url; }
  // The own participant identity in the call.
  const std::string& identity() const { return facts_.identity; }
  const CallFacts& facts() const { return facts_; }
  // The account's client; none for a session without an account.
  const std::shared_ptr<sdk::client::Client>& client() const { return client_; }

  // Whether joining (or ringing again) sent a ring to the other party.
  bool rang() const;
  void set_rang(bool rang);

  // Runs `work` on the shared state under its lock. Never hold it across a request.
  template <class Work>
  auto with_state(Work&& work) const {
    std::lock_guard lock(state_mutex_);
    return work(state_);
  }

 private:
  const std::shared_ptr<sdk::client::Client> client_;
  const CallFacts facts_;
  mutable std::mutex state_mutex_;
  mutable CallSessionState state_;
};

}  // namespace halvorsine::calls
